// Opening the third-party licence dialog (read the notices, build, lay out, first paint) against a
// bare QPlainTextEdit given the same text and painted the same way. The two alternate in one run.

#include "core/appsettings.h"
#include "core/languagecontroller.h"
#include "widgets/thirdpartylicensesdialog.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

void print(const char* name, const std::vector<double>& values)
{
    std::printf("%-46s median %9.3f ms  (min %.3f, max %.3f, n=%zu)\n", name, median(values),
        *std::min_element(values.begin(), values.end()), *std::max_element(values.begin(), values.end()),
        values.size());
}

// Lays the widget out and paints it once, as its first show would.
void layOutAndPaint(QWidget& widget)
{
    widget.ensurePolished();
    widget.adjustSize();
    QImage target(widget.size(), QImage::Format_ARGB32_Premultiplied);
    widget.render(&target);
}

double openDialog(LanguageController& language)
{
    QElapsedTimer timer;
    timer.start();
    ThirdPartyLicensesDialog dialog(language);
    layOutAndPaint(dialog);
    return timer.nsecsElapsed() / 1e6;
}

double openPlainText(const QString& text)
{
    QElapsedTimer timer;
    timer.start();
    QPlainTextEdit edit;
    edit.setReadOnly(true);
    edit.resize(618, 350);
    edit.setPlainText(text);
    layOutAndPaint(edit);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;*.info=false");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    AppSettings settings(dir.filePath(QStringLiteral("settings.ini")));
    LanguageController language(&settings);
    const QString text = ThirdPartyLicensesDialog::licenseText();

    openDialog(language); // warm-up: fonts and resources
    openPlainText(text);
    std::vector<double> dialog, plain;
    for (int i = 0; i < 15; ++i) {
        dialog.push_back(openDialog(language));
        plain.push_back(openPlainText(text));
    }
    std::printf("licence document: %lld characters\n", static_cast<long long>(text.size()));
    print("ThirdPartyLicensesDialog open", dialog);
    print("QPlainTextEdit::setPlainText, same text", plain);
    std::printf("RESULT dialog_ms=%.3f plaintext_ms=%.3f ratio=%.2f chars=%lld\n", median(dialog), median(plain),
        median(dialog) / median(plain), static_cast<long long>(text.size()));
    return 0;
}
