// Pellory's window service inside GNOME Shell: the one D-Bus object through
// which Pellory lists, moves, raises and closes other applications' windows,
// grabs its hotkeys and shows its top-bar button.
//
// This body is shared by both entry files (legacy imports for GNOME 43-44, ES
// modules for 45 and later), so it imports nothing: the entry hands it the
// libraries it needs. It declares its one class with `var` so that the legacy
// importer exposes it; the build appends an export for the module form.
//
// Only Pellory may call it: the caller must be the current owner of Pellory's
// own bus name and must not run in a sandbox. Anyone else gets AccessDenied,
// and the hotkey signal goes to that owner alone.

var PelloryService = class PelloryService {
    constructor(lib, extensionPath) {
        this._lib = lib;
        this._path = extensionPath;
        this._owner = null;          // unique name owning Pellory's bus name
        this._verifiedOwner = null;  // that owner, once its pid was checked
        this._ownerPid = 0;
        this._hotkeys = new Map();   // digit -> {action} or {takenOver: binding name}
        this._acceleratorHandler = 0;
        this._button = null;
        this._busNameId = 0;
        this._watchId = 0;
        this._exported = null;
        this._timeouts = new Set();
    }

    enable() {
        const {Gio} = this._lib;
        this._exported = Gio.DBusExportedObject.wrapJSObject(PelloryService.interfaceXml, this);
        this._exported.export(Gio.DBus.session, PelloryService.objectPath);
        this._busNameId = Gio.bus_own_name_on_connection(Gio.DBus.session, PelloryService.busName,
            Gio.BusNameOwnerFlags.NONE, null, null);
        this._watchId = Gio.bus_watch_name_on_connection(Gio.DBus.session, PelloryService.clientBusName,
            Gio.BusNameWatcherFlags.NONE,
            (_connection, _name, owner) => this._setOwner(owner),
            () => this._setOwner(null));
    }

    disable() {
        const {Gio, GLib} = this._lib;
        this._setOwner(null);
        for (const id of this._timeouts)
            GLib.source_remove(id);
        this._timeouts.clear();
        if (this._watchId)
            Gio.bus_unwatch_name(this._watchId);
        this._watchId = 0;
        if (this._busNameId)
            Gio.bus_unown_name(this._busNameId);
        this._busNameId = 0;
        if (this._exported)
            this._exported.unexport();
        this._exported = null;
    }

    // Everything Pellory asked for belongs to the owner that asked: a new
    // owner (or none) starts with no hotkeys and no button.
    _setOwner(owner) {
        if (owner === this._owner)
            return;
        this._releaseAllHotkeys();
        this._setButtonVisible(false);
        this._owner = owner;
        this._verifiedOwner = null;
        this._ownerPid = 0;
    }

    // ---- who may call -------------------------------------------------

    // Calls `then()` when the caller of `invocation` is Pellory; answers
    // AccessDenied otherwise.
    _authorize(invocation, then) {
        const {Gio, GLib} = this._lib;
        const sender = invocation.get_sender();
        const deny = reason => invocation.return_dbus_error(
            'org.freedesktop.DBus.Error.AccessDenied', reason);
        const checkPid = () => {
            if (sender === this._verifiedOwner) {
                this._run(invocation, then);
                return;
            }
            Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
                'org.freedesktop.DBus', 'GetConnectionUnixProcessID',
                new GLib.Variant('(s)', [sender]), new GLib.VariantType('(u)'),
                Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
                    let pid = 0;
                    try {
                        [pid] = connection.call_finish(result).deepUnpack();
                    } catch (e) {
                        deny(`Cannot tell who is calling: ${e.message}`);
                        return;
                    }
                    if (sender !== this._owner) {
                        deny(`Only the owner of ${PelloryService.clientBusName} may call`);
                        return;
                    }
                    if (this._isSandboxed(pid)) {
                        deny('Sandboxed processes may not control windows');
                        return;
                    }
                    this._verifiedOwner = sender;
                    this._ownerPid = pid;
                    this._run(invocation, then);
                });
        };
        if (sender && sender === this._owner) {
            checkPid();
            return;
        }
        // The owner may have changed a moment ago and its announcement be
        // still on its way: ask the bus before refusing.
        Gio.DBus.session.call('org.freedesktop.DBus', '/org/freedesktop/DBus',
            'org.freedesktop.DBus', 'GetNameOwner',
            new GLib.Variant('(s)', [PelloryService.clientBusName]), new GLib.VariantType('(s)'),
            Gio.DBusCallFlags.NONE, -1, null, (connection, result) => {
                let owner = null;
                try {
                    [owner] = connection.call_finish(result).deepUnpack();
                } catch (e) {
                    owner = null;
                }
                if (!sender || owner !== sender) {
                    deny(`Only the owner of ${PelloryService.clientBusName} may call`);
                    return;
                }
                this._setOwner(owner);
                checkPid();
            });
    }

    _isSandboxed(pid) {
        const {GLib} = this._lib;
        if (!pid)
            return true;
        // A Flatpak app sees its own root, which carries this file; the
        // shell, running as the same user, can look through /proc.
        return GLib.file_test(`/proc/${pid}/root/.flatpak-info`, GLib.FileTest.EXISTS);
    }

    _run(invocation, work) {
        try {
            work();
        } catch (e) {
            logError(e, 'Pellory');
            invocation.return_dbus_error('com.pellory.Pellory.Shell.Error.Failed', String(e.message));
        }
    }

    // ---- windows --------------------------------------------------------

    _windows() {
        const {Meta} = this._lib;
        const ownPid = this._shellPid();
        const windows = global.get_window_actors()
            .map(actor => actor.meta_window)
            .filter(w => w && !w.is_override_redirect() &&
                w.get_window_type() !== Meta.WindowType.OVERRIDE_OTHER &&
                w.get_pid() !== ownPid && this._isPlaced(w));
        // Bottom to top; callers want the front first.
        return global.display.sort_windows_by_stacking(windows).reverse();
    }

    // A window Mutter lists before its client's first frame has no size yet,
    // and a frame set then is lost to the client's own first size: such a
    // window is no window yet.
    _isPlaced(w) {
        const rect = w.get_frame_rect();
        return rect.width > 0 && rect.height > 0;
    }

    // Mutter places a new window as it shows it, just after its client's
    // first frame, and a frame set before then is lost: a window that should
    // show (not minimised, on this workspace) with its actor still hidden is
    // not shown yet. One just unminimised waits a moment too, harmlessly.
    _notShownYet(w) {
        const actor = w.get_compositor_private();
        return w.showing_on_its_workspace() &&
            w.located_on_workspace(global.workspace_manager.get_active_workspace()) &&
            !(actor && actor.visible);
    }

    _shellPid() {
        if (this._cachedShellPid === undefined)
            this._cachedShellPid = new this._lib.Gio.Credentials().get_unix_pid();
        return this._cachedShellPid;
    }

    _findWindows(ids) {
        const byId = new Map(this._windows().map(w => [w.get_id(), w]));
        return ids.map(id => byId.get(id)).filter(w => w);
    }

    _typeName(w) {
        const T = this._lib.Meta.WindowType;
        switch (w.get_window_type()) {
        case T.NORMAL: return 'normal';
        case T.DIALOG: case T.MODAL_DIALOG: return 'dialog';
        case T.UTILITY: return 'utility';
        case T.DESKTOP: return 'desktop';
        case T.DOCK: return 'dock';
        case T.TOOLBAR: return 'toolbar';
        case T.MENU: return 'menu';
        case T.SPLASHSCREEN: return 'splash';
        case T.NOTIFICATION: return 'notification';
        case T.DROPDOWN_MENU: case T.POPUP_MENU: case T.TOOLTIP: case T.COMBO: case T.DND:
            return 'popup';
        default: return 'other';
        }
    }

    _describe(w, workspace, tracker) {
        const {GLib, Meta} = this._lib;
        const rect = w.get_frame_rect();
        const app = tracker.get_window_app(w);
        const appId = app ? app.get_id() : '';
        const s = value => new GLib.Variant('s', value || '');
        return {
            id: new GLib.Variant('t', w.get_id()),
            title: s(w.get_title()),
            pid: new GLib.Variant('x', Math.max(0, w.get_pid())),
            // The desktop entry GNOME matched; "window:N" names none.
            app: s(appId.startsWith('window:') ? '' : appId),
            'gtk-application-id': s(w.get_gtk_application_id()),
            'sandboxed-app-id': s(w.get_sandboxed_app_id()),
            'wm-class': s(w.get_wm_class()),
            'wm-class-instance': s(w.get_wm_class_instance()),
            xwayland: new GLib.Variant('b', w.get_client_type() === Meta.WindowClientType.X11),
            'x11-window': new GLib.Variant('t', this._x11Window(w)),
            type: s(this._typeName(w)),
            x: new GLib.Variant('i', rect.x),
            y: new GLib.Variant('i', rect.y),
            width: new GLib.Variant('i', rect.width),
            height: new GLib.Variant('i', rect.height),
            minimized: new GLib.Variant('b', w.minimized),
            'on-current-workspace': new GLib.Variant('b', w.located_on_workspace(workspace)),
            'skip-taskbar': new GLib.Variant('b', w.is_skip_taskbar()),
            above: new GLib.Variant('b', w.is_above()),
        };
    }

    // Mutter describes an X11 window by its X window id ("0x1a00003").
    _x11Window(w) {
        if (w.get_client_type() !== this._lib.Meta.WindowClientType.X11)
            return 0;
        const match = /^0x([0-9a-f]+)/i.exec(w.get_description() || '');
        return match ? parseInt(match[1], 16) : 0;
    }

    GetWindowsAsync(_params, invocation) {
        this._authorize(invocation, () => {
            const {GLib, Shell} = this._lib;
            const workspace = global.workspace_manager.get_active_workspace();
            const tracker = Shell.WindowTracker.get_default();
            const windows = this._windows().map(w => this._describe(w, workspace, tracker));
            const focus = global.display.get_focus_window();
            const primary = global.display.get_monitor_geometry(global.display.get_primary_monitor());
            const info = {
                active: new GLib.Variant('t', focus ? focus.get_id() : 0),
                'origin-x': new GLib.Variant('i', primary.x),
                'origin-y': new GLib.Variant('i', primary.y),
            };
            invocation.return_value(new GLib.Variant('(a{sv}aa{sv})', [info, windows]));
        });
    }

    // Moves every window onto its frame and answers once each sits exactly
    // on it, or its frame changed and then stopped changing (its client chose
    // another size), or `boundMs` has passed: with the windows not at their
    // frame's position. A window whose client has not answered is sent its
    // frame again every 200 ms. A window that is gone is in no answer.
    SetFramesAsync([frames, boundMs], invocation) {
        this._authorize(invocation, () => {
            const {GLib} = this._lib;
            const byId = new Map(this._windows().map(w => [w.get_id(), w]));
            const pending = [];
            for (const [id, x, y, width, height] of frames) {
                const w = byId.get(id);
                if (!w)
                    continue;
                const before = w.get_frame_rect();
                if (w.is_fullscreen())
                    w.unmake_fullscreen();
                if (this._isMaximized(w))
                    this._unmaximize(w);
                const waiting = this._notShownYet(w);
                if (!waiting)
                    this._sendFrame(w, x, y, width, height);
                pending.push({w, id, x, y, width, height, last: this._rectKey(before), stableSince: 0,
                    sizeBefore: `${before.width}x${before.height}`, changed: false, waiting});
            }
            const started = GLib.get_monotonic_time();
            const answer = () => {
                const missed = pending
                    .filter(p => !p.gone && !this._atPosition(p))
                    .map(p => p.id);
                invocation.return_value(new GLib.Variant('(at)', [missed]));
            };
            const settled = () => {
                const now = GLib.get_monotonic_time();
                let all = true;
                for (const p of pending) {
                    if (p.gone || p.done)
                        continue;
                    let rect;
                    try {
                        rect = p.w.get_frame_rect();
                    } catch (e) {
                        p.gone = true;
                        continue;
                    }
                    if (p.waiting) {
                        // Sent once Mutter has shown (and placed) the window.
                        all = false;
                        if (this._notShownYet(p.w))
                            continue;
                        p.waiting = false;
                        p.sentAt = now;
                        p.last = this._rectKey(rect);
                        p.sizeBefore = `${rect.width}x${rect.height}`;
                        this._sendFrame(p.w, p.x, p.y, p.width, p.height);
                        continue;
                    }
                    if (rect.x === p.x && rect.y === p.y && rect.width === p.width &&
                        rect.height === p.height) {
                        p.done = true;
                        continue;
                    }
                    const key = this._rectKey(rect);
                    if (key !== p.last) {
                        // Mutter moves a Wayland window at once but resizes it only
                        // when its client answers: a new size is the answer.
                        p.changed = p.changed || `${rect.width}x${rect.height}` !== p.sizeBefore;
                        p.last = key;
                        p.stableSince = now;
                    }
                    // A window that took another size (its client's size hints)
                    // has settled once its frame stops changing; one whose frame
                    // has not changed at all may still wait for a busy client.
                    if (!p.changed && now - (p.sentAt || started) >= PelloryService.resendMs * 1000) {
                        // A client that has not answered by now may have lost the
                        // request (one that started lately can miss several).
                        p.sentAt = now;
                        this._sendFrame(p.w, p.x, p.y, p.width, p.height);
                        all = false;
                    } else if (!p.changed || now - p.stableSince < PelloryService.stableMs * 1000) {
                        all = false;
                    } else if (!p.retried && (rect.width !== p.width || rect.height !== p.height)) {
                        // It answered with another size. A client that was still
                        // setting itself up (drawing its decorations for the
                        // first time) takes the size when asked once more; one
                        // that holds to its size hints answers the same again.
                        p.retried = true;
                        p.stableSince = now;
                        p.sentAt = now;
                        this._sendFrame(p.w, p.x, p.y, p.width, p.height);
                        all = false;
                    } else if (!p.nudged && !this._atPosition(p)) {
                        // Mutter keeps such a window's size by moving it away from
                        // the place asked for: put it back there once.
                        p.nudged = true;
                        p.w.move_frame(true, p.x, p.y);
                        all = false;
                    }
                }
                return all || now - started >= boundMs * 1000;
            };
            if (pending.length === 0 || settled()) {
                answer();
                return;
            }
            const id = GLib.timeout_add(GLib.PRIORITY_DEFAULT, PelloryService.pollMs, () => {
                if (!settled())
                    return GLib.SOURCE_CONTINUE;
                this._timeouts.delete(id);
                answer();
                return GLib.SOURCE_REMOVE;
            });
            this._timeouts.add(id);
        });
    }

    _sendFrame(w, x, y, width, height) {
        // As a user operation, so that the frame is not clamped into the work
        // area: windows may sit off-screen or across monitors.
        w.move_resize_frame(true, x, y, width, height);
        // An X11 window takes the size but keeps its place until moved.
        if (w.get_client_type() === this._lib.Meta.WindowClientType.X11)
            w.move_frame(true, x, y);
    }

    _rectKey(rect) {
        return `${rect.x},${rect.y},${rect.width},${rect.height}`;
    }

    _atPosition(p) {
        try {
            const rect = p.w.get_frame_rect();
            return Math.abs(rect.x - p.x) <= 1 && Math.abs(rect.y - p.y) <= 1;
        } catch (e) {
            return true; // gone: nothing left to place
        }
    }

    // GNOME 49 tells maximisation with is_maximized() and unmaximises
    // without flags; earlier versions take flags.
    _isMaximized(w) {
        return typeof w.is_maximized === 'function' ? w.is_maximized() : w.get_maximized() !== 0;
    }

    _unmaximize(w) {
        const {Meta} = this._lib;
        if (Meta.MaximizeFlags)
            w.unmaximize(Meta.MaximizeFlags.BOTH);
        else
            w.unmaximize();
    }

    // One request over many windows, each taken in the order given:
    //   raise       brings each to the front (the last ends frontmost)
    //   activate    raises each, then focuses the last
    //   minimize / unminimize
    //   show        unminimises and brings to the current workspace
    //   close       asks each to close (its app may refuse)
    // Answers the windows that were found.
    ActAsync([op, ids], invocation) {
        this._authorize(invocation, () => {
            const {GLib} = this._lib;
            const windows = this._findWindows(ids);
            const time = global.get_current_time();
            const workspace = global.workspace_manager.get_active_workspace();
            switch (op) {
            case 'raise':
                windows.forEach(w => w.raise());
                break;
            case 'activate':
                windows.forEach((w, i) => {
                    if (w.minimized)
                        w.unminimize();
                    if (i === windows.length - 1)
                        w.activate(time);
                    else
                        w.raise();
                });
                break;
            case 'minimize':
                windows.forEach(w => w.minimize());
                break;
            case 'unminimize':
                windows.forEach(w => w.unminimize());
                break;
            case 'show':
                windows.forEach(w => {
                    if (!w.located_on_workspace(workspace))
                        w.change_workspace(workspace);
                    if (w.minimized)
                        w.unminimize();
                });
                break;
            case 'close':
                windows.forEach(w => w.delete(time));
                break;
            default:
                invocation.return_dbus_error('org.freedesktop.DBus.Error.InvalidArgs',
                    `Unknown operation "${op}"`);
                return;
            }
            invocation.return_value(new GLib.Variant('(at)', [windows.map(w => w.get_id())]));
        });
    }

    GetInfoAsync(_params, invocation) {
        this._authorize(invocation, () => {
            const {GLib} = this._lib;
            invocation.return_value(new GLib.Variant('(a{sv})', [{
                version: new GLib.Variant('u', PelloryService.version),
                'shell-version': new GLib.Variant('s', this._lib.shellVersion || ''),
            }]));
        });
    }

    // ---- Pellory's own windows -------------------------------------------

    GetPointerAsync(_params, invocation) {
        this._authorize(invocation, () => {
            const [x, y] = global.get_pointer();
            invocation.return_value(new this._lib.GLib.Variant('(ii)', [x, y]));
        });
    }

    // Places the caller's own shown window with this title: the caller's pid
    // is the one checked, so no other process's window can be reached here.
    PlaceOwnWindowAsync([title, x, y], invocation) {
        this._authorize(invocation, () => {
            const w = this._windows().find(candidate =>
                candidate.get_pid() === this._ownerPid && candidate.get_title() === title);
            if (w) {
                w.move_frame(true, x, y);
                w.make_above();
                w.activate(global.get_current_time());
            }
            invocation.return_value(new this._lib.GLib.Variant('(b)', [!!w]));
        });
    }

    // ---- hotkeys -------------------------------------------------------

    // Grabs Control+Super+digit for the caller. GNOME 48 binds these keys
    // itself (open-new-window-application-N): such a binding is taken over
    // while Pellory runs and given back when it quits.
    GrabHotkeyAsync([digit], invocation) {
        this._authorize(invocation, () => {
            const granted = digit >= 0 && digit <= 9 && (this._hotkeys.has(digit) || this._grab(digit));
            invocation.return_value(new this._lib.GLib.Variant('(b)', [granted]));
        });
    }

    ReleaseHotkeyAsync([digit], invocation) {
        this._authorize(invocation, () => {
            this._release(digit);
            invocation.return_value(null);
        });
    }

    _grab(digit) {
        const {Meta, Shell, Main} = this._lib;
        const action = global.display.grab_accelerator(`<Control><Super>${digit}`,
            Meta.KeyBindingFlags.NONE);
        if (action !== Meta.KeyBindingAction.NONE) {
            Main.wm.allowKeybinding(Meta.external_binding_name_for_action(action), Shell.ActionMode.ALL);
            if (!this._acceleratorHandler) {
                this._acceleratorHandler = global.display.connect('accelerator-activated',
                    (_display, activated) => this._onAccelerator(activated));
            }
            this._hotkeys.set(digit, {action});
            return true;
        }
        const binding = this._builtInBindingFor(digit);
        if (binding && Meta.keybindings_set_custom_handler(binding, () => this._pressed(digit))) {
            this._hotkeys.set(digit, {takenOver: binding});
            return true;
        }
        return false;
    }

    // The shell's own binding that holds exactly Control+Super+digit, if any.
    _builtInBindingFor(digit) {
        const {Gio} = this._lib;
        const schemaId = 'org.gnome.shell.keybindings';
        const name = `open-new-window-application-${digit}`;
        const source = Gio.SettingsSchemaSource.get_default();
        const schema = source && source.lookup(schemaId, true);
        if (!schema || !schema.has_key(name))
            return null;
        const accelerators = new Gio.Settings({settings_schema: schema}).get_strv(name);
        return accelerators.some(a => this._isControlSuperDigit(a, digit)) ? name : null;
    }

    _isControlSuperDigit(accelerator, digit) {
        const modifiers = (accelerator.match(/<[^>]+>/g) || []).map(m => m.toLowerCase()).sort();
        const key = accelerator.replace(/<[^>]+>/g, '');
        const control = ['<control>', '<ctrl>', '<primary>'];
        return key === String(digit) && modifiers.length === 2 &&
            modifiers.some(m => control.includes(m)) && modifiers.includes('<super>');
    }

    _onAccelerator(action) {
        for (const [digit, hotkey] of this._hotkeys) {
            if (hotkey.action === action) {
                this._pressed(digit);
                return;
            }
        }
    }

    _pressed(digit) {
        const {Gio, GLib} = this._lib;
        if (!this._verifiedOwner)
            return;
        // To the owner alone: no other client sees which key was pressed.
        Gio.DBus.session.emit_signal(this._verifiedOwner, PelloryService.objectPath,
            PelloryService.interfaceName, 'HotkeyPressed', new GLib.Variant('(u)', [digit]));
    }

    _release(digit) {
        const {Meta} = this._lib;
        const hotkey = this._hotkeys.get(digit);
        if (!hotkey)
            return;
        this._hotkeys.delete(digit);
        if (hotkey.takenOver)
            Meta.keybindings_set_custom_handler(hotkey.takenOver, this._shellHandlerOf(hotkey.takenOver));
        else
            global.display.ungrab_accelerator(hotkey.action);
    }

    // What the shell itself runs for one of its bindings taken over. A null
    // handler does not bring the shell's back (Mutter keeps only one handler
    // per binding): the key would then run whatever handler it finds.
    _shellHandlerOf(binding) {
        const {Main} = this._lib;
        const wm = Main.wm;
        if (binding.startsWith('open-new-window-application-') &&
            typeof wm._openNewApplicationWindow === 'function')
            return wm._openNewApplicationWindow.bind(wm);
        return null;
    }

    _releaseAllHotkeys() {
        for (const digit of [...this._hotkeys.keys()])
            this._release(digit);
        if (this._acceleratorHandler)
            global.display.disconnect(this._acceleratorHandler);
        this._acceleratorHandler = 0;
    }

    // ---- top-bar button ---------------------------------------------------

    // GNOME shows no tray icons: while Pellory asks for it, a button in the
    // top bar opens Pellory's panel beside it.
    SetPanelButtonAsync([visible], invocation) {
        this._authorize(invocation, () => {
            this._setButtonVisible(visible);
            invocation.return_value(null);
        });
    }

    _setButtonVisible(visible) {
        const {Gio, St, Clutter, Main, PanelMenu} = this._lib;
        if (!visible) {
            if (this._button)
                this._button.destroy();
            this._button = null;
            return;
        }
        if (this._button)
            return;
        const button = new PanelMenu.Button(0.5, 'Pellory', true);
        const icon = new St.Icon({
            gicon: Gio.FileIcon.new(Gio.File.new_for_path(`${this._path}/com.pellory.Pellory-symbolic.svg`)),
            style_class: 'system-status-icon',
        });
        button.add_child(icon);
        button.connect('button-press-event', () => {
            this._askForPanel(button);
            return Clutter.EVENT_STOP;
        });
        Main.panel.addToStatusArea(PelloryService.uuid, button);
        this._button = button;
    }

    _askForPanel(button) {
        const {Gio, GLib} = this._lib;
        if (!this._verifiedOwner)
            return;
        const [x, y] = button.get_transformed_position();
        const [width, height] = button.get_transformed_size();
        Gio.DBus.session.call(this._verifiedOwner, PelloryService.clientObjectPath,
            PelloryService.clientInterfaceName, 'ShowPanelAt',
            new GLib.Variant('(ii)', [Math.round(x + width / 2), Math.round(y + height)]),
            null, Gio.DBusCallFlags.NO_AUTO_START, 2000, null, null);
    }
};

PelloryService.uuid = 'pellory@pellory.com';
PelloryService.version = 1;
PelloryService.busName = 'com.pellory.Pellory.Shell';
PelloryService.objectPath = '/com/pellory/Pellory/Shell';
PelloryService.interfaceName = 'com.pellory.Pellory.Shell1';
PelloryService.clientBusName = 'com.pellory.Pellory';
PelloryService.clientObjectPath = '/com/pellory/Pellory';
PelloryService.clientInterfaceName = 'com.pellory.Pellory.Panel1';
PelloryService.pollMs = 10;
PelloryService.stableMs = 150;
PelloryService.resendMs = 200;
PelloryService.interfaceXml = `
<node>
  <interface name="com.pellory.Pellory.Shell1">
    <method name="GetInfo">
      <arg type="a{sv}" direction="out" name="info"/>
    </method>
    <method name="GetWindows">
      <arg type="a{sv}" direction="out" name="info"/>
      <arg type="aa{sv}" direction="out" name="windows"/>
    </method>
    <method name="SetFrames">
      <arg type="a(tiiii)" direction="in" name="frames"/>
      <arg type="u" direction="in" name="bound_ms"/>
      <arg type="at" direction="out" name="missed"/>
    </method>
    <method name="Act">
      <arg type="s" direction="in" name="operation"/>
      <arg type="at" direction="in" name="windows"/>
      <arg type="at" direction="out" name="found"/>
    </method>
    <method name="GetPointer">
      <arg type="i" direction="out" name="x"/>
      <arg type="i" direction="out" name="y"/>
    </method>
    <method name="PlaceOwnWindow">
      <arg type="s" direction="in" name="title"/>
      <arg type="i" direction="in" name="x"/>
      <arg type="i" direction="in" name="y"/>
      <arg type="b" direction="out" name="placed"/>
    </method>
    <method name="GrabHotkey">
      <arg type="u" direction="in" name="digit"/>
      <arg type="b" direction="out" name="granted"/>
    </method>
    <method name="ReleaseHotkey">
      <arg type="u" direction="in" name="digit"/>
    </method>
    <method name="SetPanelButton">
      <arg type="b" direction="in" name="visible"/>
    </method>
    <signal name="HotkeyPressed">
      <arg type="u" name="digit"/>
    </signal>
  </interface>
</node>`;
