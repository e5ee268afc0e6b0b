// Action pages of the stand-in console site: each page does one thing that the console handles
// natively. The action runs once after the page has loaded (unless the query holds "manual") and
// again on every click of the page-filling link "#go", for features that need a user gesture
// (full screen) or the click's modifier keys (Shift: new window, Ctrl: background tab).
// The outcome is kept in window.__standin.actionResult and shown as the title "result:<outcome>".
// "?to=<path>" names the page that the opening actions open (default "/editor").
(function () {
    "use strict";
    const action = document.documentElement.dataset.standinAction;
    const query = new URLSearchParams(location.search);
    const target = query.get("to") || "/editor";

    function done(result) {
        window.__standin.actionResult = result;
        document.title = "result:" + result;
    }

    function failed(error) {
        done("error:" + (error && error.name ? error.name : String(error)));
    }

    function capture(request) {
        request.then(function (stream) {
            const kinds = stream.getTracks().map(function (track) { return track.kind; }).sort();
            stream.getTracks().forEach(function (track) { track.stop(); });
            done("granted:" + kinds.join("+"));
        }, failed);
    }

    // Opening a link with modifier keys needs a trusted click; a synthetic one is tried on load.
    function clickLink(modifiers) {
        const link = document.createElement("a");
        link.href = target;
        link.target = "_blank";
        document.body.appendChild(link);
        link.dispatchEvent(new MouseEvent("click", Object.assign({ bubbles: true, cancelable: true }, modifiers)));
        link.remove();
        done("clicked");
    }

    const run = {
        "open-tab": function () { done(window.open(target, "_blank") ? "opened" : "blocked"); },
        "open-dialog": function () {
            done(window.open(target, "_blank", "popup,width=480,height=360") ? "opened" : "blocked");
        },
        "open-window": function () { clickLink({ shiftKey: true }); },
        "open-background": function () { clickLink({ ctrlKey: true }); },
        "close": function () { done("closing"); window.close(); },
        "fullscreen": function () {
            document.documentElement.requestFullscreen().then(function () { done("fullscreen"); }, failed);
        },
        "audio": function () { capture(navigator.mediaDevices.getUserMedia({ audio: true })); },
        "video": function () { capture(navigator.mediaDevices.getUserMedia({ video: true })); },
        "audio-video": function () { capture(navigator.mediaDevices.getUserMedia({ audio: true, video: true })); },
        "display": function () { capture(navigator.mediaDevices.getDisplayMedia({ video: true })); },
        "alert": function () { alert("Stand-in alert"); done("alerted"); },
        "confirm": function () { done(confirm("Stand-in confirmation?") ? "confirmed" : "cancelled"); },
    };

    function perform() {
        try {
            run[action]();
        } catch (error) {
            failed(error);
        }
    }

    document.addEventListener("DOMContentLoaded", function () {
        const go = document.getElementById("go");
        const modifierLink = action === "open-window" || action === "open-background";
        if (modifierLink) {
            go.href = target;
            go.target = "_blank";
        } else {
            go.addEventListener("click", function (event) {
                event.preventDefault();
                perform();
            });
        }
    });
    window.addEventListener("load", function () {
        if (!query.has("manual"))
            setTimeout(perform, 0);
    });
})();
