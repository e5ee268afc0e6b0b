#pragma once

class QLabel;
class QSvgWidget;
class QWidget;

// The form both loading panels share: a white container in the middle of the panel holding the
// logo, the spinner and one line of text.
struct LoadingPanelForm
{
    struct Metrics
    {
        int spacing;
        int margin;
        int logoSideSpace;
        int labelSideSpace;
    };

    // Builds the form on the panel; the spinner moves into the container.
    static LoadingPanelForm build(QWidget* panel, QWidget* spinner, const Metrics& metrics);

    QWidget* containerWidget = nullptr;
    QSvgWidget* logoWidget = nullptr;
    QLabel* loadingLabel = nullptr;
};
