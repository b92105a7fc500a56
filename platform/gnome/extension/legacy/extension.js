// Entry for GNOME Shell 43 and 44, which load extensions through the legacy
// importer. The body is shared with the entry for 45 and later.
/* exported init */
const {Clutter, Gio, GLib, Meta, Shell, St} = imports.gi;
const Main = imports.ui.main;
const PanelMenu = imports.ui.panelMenu;
const Config = imports.misc.config;
const Me = imports.misc.extensionUtils.getCurrentExtension();
const {PelloryService} = Me.imports.service;

class PelloryExtension {
    enable() {
        const lib = {Clutter, Gio, GLib, Meta, Shell, St, Main, PanelMenu,
            shellVersion: Config.PACKAGE_VERSION};
        this._service = new PelloryService(lib, Me.path);
        this._service.enable();
    }

    disable() {
        this._service.disable();
        this._service = null;
    }
}

function init() {
    return new PelloryExtension();
}
