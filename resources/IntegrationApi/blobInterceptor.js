// Keeps the PDF documents that the page hands to the browser as blob URLs, read at once as base64, so that
// the native print road can fetch them by URL later. Runs at the creation of every document in every frame;
// the view fills in the console site's origin, and documents of any other origin are left alone.
(function () {
    const siteOrigin = "%SiteOrigin%";
    if (window.location.origin !== siteOrigin) {
        return;
    }
    const chunkSize = 8192;
    const expiryMs = 600000;
    const isMainFrame = window.top === window;

    let storeWindow = window;
    try {
        if (!window.top.__nativeBlobStore) {
            window.top.__nativeBlobStore = new Map();
        }
        if (!window.top.__nativeBlobTimers) {
            window.top.__nativeBlobTimers = new Map();
        }
        storeWindow = window.top;
    } catch (error) {
        console.warn("[BlobInterceptor] cannot access window.top, using frame-local store");
        window.__nativeBlobStore = window.__nativeBlobStore || new Map();
        window.__nativeBlobTimers = window.__nativeBlobTimers || new Map();
    }
    const store = storeWindow.__nativeBlobStore;
    const timers = storeWindow.__nativeBlobTimers;
    if (!storeWindow.__nativeBlobUrls) {
        storeWindow.__nativeBlobUrls = new Set();
    }
    const capturedUrls = storeWindow.__nativeBlobUrls;

    function toBase64(buffer) {
        const bytes = new Uint8Array(buffer);
        let binary = "";
        for (let offset = 0; offset < bytes.length; offset += chunkSize) {
            binary += String.fromCharCode.apply(null, bytes.subarray(offset, offset + chunkSize));
        }
        return btoa(binary);
    }

    function startExpiry(url) {
        timers.set(url, setTimeout(function () {
            if (store.has(url)) {
                console.warn("[BlobInterceptor] expiring entry for:", url);
                store.delete(url);
            }
            timers.delete(url);
        }, expiryMs));
    }

    const createObjectURL = URL.createObjectURL.bind(URL);
    URL.createObjectURL = function (object) {
        const url = createObjectURL(object);
        if (object instanceof Blob && object.type === "application/pdf") {
            capturedUrls.add(url);
            console.warn("[BlobInterceptor] captured PDF blob URL:", url, "size:", object.size,
                "frame:", isMainFrame ? "main" : "sub");
            object.arrayBuffer().then(function (buffer) {
                store.set(url, toBase64(buffer));
                startExpiry(url);
                console.warn("[BlobInterceptor] pre-read complete for:", url, "bytes:", buffer.byteLength);
            }, function (error) {
                console.warn("[BlobInterceptor] pre-read failed for:", url, error.name, error.message);
            });
        }
        return url;
    };

    window.__readBlobAsBase64 = function (blobUrl) {
        const data = store.get(blobUrl);
        console.warn("[BlobInterceptor] __readBlobAsBase64 called for:", blobUrl, "store size:", store.size,
            "has key:", store.has(blobUrl));
        if (typeof data !== "string") {
            console.warn("[BlobInterceptor] blob data not available for URL:", blobUrl, "type:", typeof data);
            return "";
        }
        store.delete(blobUrl);
        clearTimeout(timers.get(blobUrl));
        timers.delete(blobUrl);
        console.warn("[BlobInterceptor] returning", data.length, "chars of base64 data");
        return data;
    };

    // A frame that shows a captured document belongs to the PDF viewer, whose window the page may not
    // touch, so its print() would throw. The page gets a stand-in window whose print() names the frame's
    // document and asks the top window to print, which the native side answers with that document.
    if (isMainFrame) {
        const contentWindow = Object.getOwnPropertyDescriptor(HTMLIFrameElement.prototype, "contentWindow");
        let printFrameUrl = "";
        const isReachable = function (frameWindow) {
            try {
                return typeof frameWindow.document === "object";
            } catch (error) {
                return false;
            }
        };
        Object.defineProperty(HTMLIFrameElement.prototype, "contentWindow", {
            configurable: true,
            enumerable: contentWindow.enumerable,
            get: function () {
                const frameWindow = contentWindow.get.call(this);
                const source = this.src;
                if (!frameWindow || !capturedUrls.has(source) || isReachable(frameWindow)) {
                    return frameWindow;
                }
                return {
                    print: function () {
                        printFrameUrl = source;
                        window.print();
                    },
                    focus: function () {
                        frameWindow.focus();
                    },
                    blur: function () {
                        frameWindow.blur();
                    },
                    postMessage: function (message, targetOrigin, transfer) {
                        frameWindow.postMessage(message, targetOrigin, transfer);
                    },
                };
            },
        });
        // The document to print: the one a frame asked for, else the one a frame of the page shows.
        window.__printFrameUrl = function () {
            const requested = printFrameUrl;
            printFrameUrl = "";
            if (requested) {
                return requested;
            }
            const frames = Array.from(document.querySelectorAll("iframe")).reverse();
            const showing = frames.find(function (frame) {
                return capturedUrls.has(frame.src);
            });
            return showing ? showing.src : "";
        };
    }

    console.warn("[BlobInterceptor] initialized in", isMainFrame ? "main" : "sub", "frame,",
        "store on:", storeWindow === window && !isMainFrame ? "local" : "top");
})();
