// The console's way of printing a document: the PDF goes into a Blob of type application/pdf, an
// iframe shows the Blob's URL, and the iframe's window prints. printDocument() does it all again
// with a new Blob; printAgain() asks the same frame once more.
(function () {
    let frame = null;

    function printFrame() {
        frame.contentWindow.print();
    }

    window.printDocument = function () {
        return fetch("/standin/document.pdf").then(function (response) {
            return response.arrayBuffer();
        }).then(function (bytes) {
            const url = URL.createObjectURL(new Blob([bytes], { type: "application/pdf" }));
            if (frame) {
                frame.remove();
            }
            frame = document.createElement("iframe");
            frame.id = "document";
            frame.onload = function () {
                printFrame();
            };
            frame.src = url;
            document.body.appendChild(frame);
            return url;
        });
    };

    window.printAgain = function () {
        printFrame();
    };
})();
