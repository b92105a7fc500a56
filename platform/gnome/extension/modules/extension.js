// Entry for GNOME Shell 45 and later, which load extensions as ES modules.
// The body is shared with the entry for 43 and 44.
import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import St from 'gi://St';
import * as Main from 'resource:///org/gnome/shell/ui/main.js';
import * as PanelMenu from 'resource:///org/gnome/shell/ui/panelMenu.js';
import * as Config from 'resource:///org/gnome/shell/misc/config.js';
import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

import {PelloryService} from './service.js';

export default class PelloryExtension extends Extension {
    enable() {
        const lib = {Clutter, Gio, GLib, Meta, Shell, St, Main, PanelMenu,
            shellVersion: Config.PACKAGE_VERSION};
        this._service = new PelloryService(lib, this.path);
        this._service.enable();
    }

    disable() {
        this._service.disable();
        this._service = null;
    }
}
