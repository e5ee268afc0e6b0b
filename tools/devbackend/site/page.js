// Stand-in console page script: speaks the page side of the front-end channel over the four DOM
// events, answers the native side's commands from a small model of the console's apps, and records
// every command it receives.
//
// Test hooks (driven through runJavaScript):
//   window.__standin.emit(kind, object)  raises a frame ("frame") or app ("app") event with the
//                                        object as its detail; app-created and app-removed also
//                                        update the model
//   window.__standin.commands            every command received, in order, as plain objects
//   window.__standin.connected()         true once the native channel is set up in this document
//   window.__standin.dropSockets()       closes the page's WebSockets, as a dropped connection does
//   window.__standin.socketsOpen()       how many of the page's WebSockets are connecting or open
(function () {
    "use strict";
    if (window.__standin)
        return;

    const FRAME_EVENT = "talvern-frame-integration-event";
    const APP_EVENT = "talvern-app-integration-event";
    const FRAME_COMMAND = "talvern-frame-integration-command";
    const APP_COMMAND = "talvern-app-integration-command";
    const TOKEN_KEY = "standin-access-token";

    const page = document.documentElement.dataset.standinPage || "";

    // The page's WebSockets, so that a test can drop them as a network blip would: the integration
    // script opens its socket through window.WebSocket once the page has loaded.
    const sockets = [];
    const NativeWebSocket = window.WebSocket;
    function RecordedWebSocket(url, protocols)
    {
        const socket = protocols === undefined ? new NativeWebSocket(url) : new NativeWebSocket(url, protocols);
        sockets.push(socket);
        return socket;
    }
    RecordedWebSocket.prototype = NativeWebSocket.prototype;
    Object.setPrototypeOf(RecordedWebSocket, NativeWebSocket);
    window.WebSocket = RecordedWebSocket;
    const commands = [];

    function base64Url(text) {
        return btoa(text).replace(/\+/g, "-").replace(/\//g, "_").replace(/=+$/, "");
    }

    const capabilities = [
        "attended-session", "audio", "camera-share", "desktopapp-download-access", "file-transfer", "mobile",
        "recording-access", "remote-control", "reporting-access", "snapshot", "unattended-session",
    ];

    const user = {
        id: "standin-user",
        companyId: "standin-company",
        name: "Stand-in Technician",
        email: "technician@site.localhost",
        avatarUrl: location.origin + "/standin/avatar.svg",
        capabilities: capabilities,
    };

    // An unsigned token in the shape the native side reads its claims from.
    function defaultToken() {
        const header = base64Url(JSON.stringify({ alg: "none", typ: "JWT" }));
        const payload = base64Url(JSON.stringify({
            sub: user.id, name: user.name, email: user.email, companyId: user.companyId,
            companyName: "Stand-in Company", locale: "en-us", planType: "standin", capabilities: capabilities,
            exp: Math.floor(Date.now() / 1000) + 3600,
        }));
        return header + "." + payload + ".standin";
    }

    // A token handed over in the home page's query is the session's token from then on.
    const handedToken = new URLSearchParams(location.search).get("vrm-token");
    if (handedToken)
        sessionStorage.setItem(TOKEN_KEY, handedToken);

    // The sign-out page is the Site signed out: the tab's token ends with it, and it has no user and
    // no token to report.
    const signedOut = page === "logout";
    if (signedOut)
        sessionStorage.removeItem(TOKEN_KEY);
    const signedInAnswers = [ "get-user-info", "get-access-token" ];

    function accessToken() {
        return sessionStorage.getItem(TOKEN_KEY) || defaultToken();
    }

    const model = {
        theme: "talvern-light",
        activeApp: "support",
        apps: [
            { id: "support", type: "support", order: 0 },
            { id: "lit-devices", type: "lit-devices", order: 1 },
            { id: "helpdesk", type: "helpdesk", order: 2 },
            { id: "reporting", type: "reporting", order: 3 },
        ],
        sessionProperties: {},
        rcAreaRect: { x: 0, y: 48, w: 1280, h: 720 },
    };

    function findApp(id) {
        return model.apps.find(function (app) { return app.id === id; });
    }

    function appRef(id) {
        const app = findApp(id);
        return { id: id, type: app ? app.type : "unknown" };
    }

    function follow(kind, object) {
        if (kind !== "app" || !object || !object.app)
            return;
        if (object.type === "app-created" && !findApp(object.app.id)) {
            model.apps.push({ id: object.app.id, type: object.app.type, order: model.apps.length });
            if (object.app.type === "session") {
                model.sessionProperties[object.app.id] = {
                    customerName: "Customer " + object.app.id,
                    sessionState: "Idle",
                    "support-session-remote-access-type": "RemoteControl",
                };
            }
        } else if (object.type === "app-removed") {
            model.apps = model.apps.filter(function (app) { return app.id !== object.app.id; });
            delete model.sessionProperties[object.app.id];
        }
    }

    function emit(kind, object) {
        if (kind !== "frame" && kind !== "app")
            throw new Error("kind must be \"frame\" or \"app\"");
        follow(kind, object);
        window.dispatchEvent(new CustomEvent(kind === "app" ? APP_EVENT : FRAME_EVENT, { detail: object }));
    }

    function metadataOptions(id) {
        if (id === "lit-devices")
            return { sessionApiEndpoint: location.origin + "/api/sessions" };
        return {};
    }

    const answers = {
        "get-user-info": function () { emit("frame", { type: "user-info", userInfo: user }); },
        "get-access-token": function () { emit("frame", { type: "access-token", token: accessToken() }); },
        "get-theme": function () { emit("frame", { type: "selected-theme", theme: model.theme }); },
        "set-theme": function (command) {
            if (typeof command.theme === "string")
                model.theme = command.theme;
        },
        "ping": function () { emit("frame", { type: "pong" }); },
        "get-available-apps": function () {
            emit("app", { type: "available-apps", apps: model.apps.map(function (app) {
                return { id: app.id, type: app.type, order: app.order };
            }) });
        },
        "get-active-app": function () { emit("app", { type: "active-app", app: appRef(model.activeApp) }); },
        "get-properties": function (command) {
            emit("app", { type: "app-properties", app: command.app,
                properties: model.sessionProperties[command.app] || {} });
        },
        "get-metadata": function (command) {
            const ref = appRef(command.app);
            emit("app", { type: "app-metadata",
                app: { id: ref.id, type: ref.type, options: metadataOptions(ref.id) } });
        },
        "switch-to-app": function (command) {
            if (findApp(command.app))
                model.activeApp = command.app;
            emit("app", { type: "active-app", app: appRef(command.app) });
        },
        "support-session-get-rc-area-rect": function (command) {
            emit("app", { type: "app-properties-changed", app: command.id,
                properties: { rcAreaRect: model.rcAreaRect } });
        },
        "support-session-end": function (command) {
            const ref = appRef(command.id);
            emit("app", { type: "app-properties-changed", app: command.id, properties: { sessionState: "Ended" } });
            emit("app", { type: "app-removed", app: ref });
        },
    };

    function onCommand(event) {
        const command = event.detail;
        if (!command || typeof command !== "object")
            return;
        commands.push(JSON.parse(JSON.stringify(command)));
        const type = String(command.type).toLowerCase();
        const answer = signedOut && signedInAnswers.includes(type) ? null : answers[type];
        // Answer after the command's own dispatch has ended, as a real page's asynchronous work would.
        if (answer)
            setTimeout(function () { answer(command); }, 0);
    }

    window.addEventListener(FRAME_COMMAND, onCommand);
    window.addEventListener(APP_COMMAND, onCommand);

    // The integration script publishes the native channel on window.nativeZeruvev once it is set up.
    function connected() {
        return !!(window.nativeZeruvev && window.nativeZeruvev.channel);
    }

    function whenConnected(callback) {
        if (connected()) {
            callback();
            return;
        }
        const timer = setInterval(function () {
            if (connected()) {
                clearInterval(timer);
                callback();
            }
        }, 50);
    }

    // Calls back as soon as the integration script sets window.nativeZeruvev.channel, by taking the
    // place of the two properties it assigns: polling would add its interval to a measured start.
    function onConnect(callback) {
        let called = false;
        function check() {
            if (!called && connected()) {
                called = true;
                callback();
            }
        }
        function watchChannel(holder) {
            if (!holder || typeof holder !== "object")
                return;
            let channel = holder.channel;
            Object.defineProperty(holder, "channel", {
                configurable: true, enumerable: true,
                get: function () { return channel; },
                set: function (value) { channel = value; check(); },
            });
        }
        let zeruvev = window.nativeZeruvev;
        watchChannel(zeruvev);
        Object.defineProperty(window, "nativeZeruvev", {
            configurable: true, enumerable: true,
            get: function () { return zeruvev; },
            set: function (value) { zeruvev = value; watchChannel(value); check(); },
        });
        check();
    }

    // With the back end recording marks (it says so on the html element), the page reports its
    // first paint ("painted") and its channel coming up ("connected"), each with whether this is
    // the signed-in home page; the back end keeps the time each report arrives.
    function reportMarks() {
        if (document.documentElement.dataset.standinMarks !== "1")
            return;
        const signedIn = new URLSearchParams(location.search).has("vrm-token") ? "1" : "0";
        function send(name) {
            navigator.sendBeacon("/standin/mark?name=" + name + "&signedIn=" + signedIn);
        }
        new PerformanceObserver(function (list, observer) {
            if (list.getEntries().some(function (entry) { return entry.name === "first-paint"; })) {
                observer.disconnect();
                send("painted");
            }
        }).observe({ type: "paint", buffered: true });
        onConnect(function () { send("connected"); });
    }

    window.__standin = {
        page : page,
        emit : emit,
        commands : commands,
        model : model,
        connected : connected,
        whenConnected : whenConnected,
        dropSockets : function() { sockets.forEach(function(socket) { socket.close(); }); },
        socketsOpen : function() {
            return sockets.filter(function(socket) { return socket.readyState <= NativeWebSocket.OPEN; }).length;
        },
    };

    reportMarks();

    if (page === "logout")
        whenConnected(function () { emit("frame", { type: "logout" }); });
})();
