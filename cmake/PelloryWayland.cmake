# pellory_wayland_protocol(TARGET XML): generates the client header and glue
# code of a Wayland protocol with wayland-scanner and adds them to TARGET; the
# header is included as "<protocol file name>-client-protocol.h".
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

# The generated code is C. The calling folder compiles it with the project's
# warnings, minus the one that only C++ knows.
macro(pellory_enable_c)
    enable_language(C)
    get_directory_property(_pellory_options COMPILE_OPTIONS)
    list(REMOVE_ITEM _pellory_options -Wnon-virtual-dtor)
    set_directory_properties(PROPERTIES COMPILE_OPTIONS "${_pellory_options}")
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
endmacro()

function(pellory_wayland_protocol target xml)
    get_filename_component(base "${xml}" NAME_WE)
    set(dir "${CMAKE_CURRENT_BINARY_DIR}/wayland")
    set(header "${dir}/${base}-client-protocol.h")
    set(code "${dir}/${base}-protocol.c")
    add_custom_command(OUTPUT "${header}" "${code}"
                       COMMAND ${CMAKE_COMMAND} -E make_directory "${dir}"
                       COMMAND ${WAYLAND_SCANNER} client-header "${xml}" "${header}"
                       COMMAND ${WAYLAND_SCANNER} private-code "${xml}" "${code}"
                       DEPENDS "${xml}" VERBATIM)
    target_sources(${target} PRIVATE "${header}" "${code}")
    target_include_directories(${target} PRIVATE "${dir}")
endfunction()
