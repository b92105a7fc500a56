# cmake -DFORM=legacy|modules -DSOURCE=<this folder> -DICON=<svg> -DOUT=<folder> -P AssembleExtension.cmake
#
# Lays out one loadable form of the extension in OUT: the entry file of that
# form as extension.js, the shared body (which the module form has to export),
# metadata.json listing the shell versions that load this form, and the icon.
if(FORM STREQUAL "legacy")
    set(PELLORY_GNOME_SHELL_VERSIONS [["43", "44"]])
elseif(FORM STREQUAL "modules")
    set(PELLORY_GNOME_SHELL_VERSIONS [["45", "46", "47", "48", "49"]])
else()
    message(FATAL_ERROR "FORM must be legacy or modules, not '${FORM}'")
endif()
file(MAKE_DIRECTORY "${OUT}")
# Whatever else lies there (a file an earlier version made) would be installed with the rest.
set(made extension.js service.js metadata.json com.pellory.Pellory-symbolic.svg)
list(TRANSFORM made PREPEND "${OUT}/")
file(GLOB present "${OUT}/*")
list(REMOVE_ITEM present ${made})
if(present)
    file(REMOVE_RECURSE ${present})
endif()
configure_file("${SOURCE}/${FORM}/extension.js" "${OUT}/extension.js" COPYONLY)
file(READ "${SOURCE}/service.js" body)
if(FORM STREQUAL "modules")
    string(APPEND body "\nexport {PelloryService};\n")
endif()
file(WRITE "${OUT}/service.js.new" "${body}")
file(COPY_FILE "${OUT}/service.js.new" "${OUT}/service.js" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}/service.js.new")
configure_file("${SOURCE}/metadata.json.in" "${OUT}/metadata.json" @ONLY)
configure_file("${ICON}" "${OUT}/com.pellory.Pellory-symbolic.svg" COPYONLY)
