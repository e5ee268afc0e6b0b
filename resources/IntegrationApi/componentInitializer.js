// Connects the console page to the native side: a WebSocket to the loopback server, the connection id
// as the first message, then a QWebChannel whose "nativeChannel" object bridges the page's DOM events
// and the native commands. The view fills in the placeholders before it runs this in a page.
(function () {
    const serverAddress = "ws://127.0.0.1:%WebSocketServerPort%";
    const connectionId = "%ConnectionId%";
    const reconnectDelayMs = 2000;
    const frameEventName = "talvern-frame-integration-event";
    const appEventName = "talvern-app-integration-event";
    const frameCommandName = "talvern-frame-integration-command";
    const appCommandName = "talvern-app-integration-command";

    class NativeZeruvev {
        constructor() {
            this.useApiV2 = "%UseApiV2%";
        }
    }

    function log(text) {
        console.debug("[NativeZeruvevJs]: " + text);
    }

    // The access token of an update-access-token command never reaches the log.
    function redacted(object) {
        return JSON.stringify(object, function (key, value) {
            return key === "token" ? "<REDACTED>" : value;
        });
    }

    let removeListeners = null;

    function dispatcher(logText, eventName) {
        return function (command) {
            log(logText + " " + redacted(command));
            const init = { detail: command };
            log("Assembled event data object: " + redacted(init));
            window.dispatchEvent(new CustomEvent(eventName, init));
        };
    }

    function setUpChannel(socket) {
        window.QWebChannel(socket, function (channel) {
            const nativeChannel = channel.objects.nativeChannel;
            window.nativeZeruvev.channel = nativeChannel;
            log("Setting up API v2");
            const api = nativeChannel.apiV2;
            const onFrameEvent = function (event) { api.handleFrameEvent(event.detail); };
            const onAppEvent = function (event) { api.handleAppEvent(event.detail); };
            window.addEventListener(frameEventName, onFrameEvent);
            window.addEventListener(appEventName, onAppEvent);
            removeListeners = function () {
                window.removeEventListener(frameEventName, onFrameEvent);
                window.removeEventListener(appEventName, onAppEvent);
            };
            api.frameCommandDispatchRequested.connect(dispatcher("Dispatching Frame Command:", frameCommandName));
            api.appCommandDispatchRequested.connect(dispatcher("Dispatching App Command:", appCommandName));
            api.notifyConnectionEstablished();
        });
    }

    function connect() {
        log("Connecting to WebSocket server at " + serverAddress + ".");
        const socket = new WebSocket(serverAddress);
        socket.onclose = function () {
            console.error("web channel closed, will reconnect in " + reconnectDelayMs + "ms");
            if (removeListeners) {
                removeListeners();
                removeListeners = null;
            }
            setTimeout(connect, reconnectDelayMs);
        };
        socket.onerror = function (error) {
            console.error("web channel error:", error);
        };
        socket.onopen = function () {
            log("WebSocket connected, setting up QWebChannel.");
            socket.send(JSON.stringify({ connectionId: connectionId }));
            setUpChannel(socket);
        };
    }

    window.nativeZeruvev = new NativeZeruvev();
    log("Running in native TC, setting up native bridge...");
    connect();
})();
