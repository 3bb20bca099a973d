// Turns the Markdown handbook into a PDF: md2pdf <input.md> <output.pdf>.
// Runs at build time, so it needs no window system (offscreen platform).
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char* argv[])
{
    // Only when no platform is set: the variable must be in place before the QGuiApplication below
    // reads it, and a choice already made in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    // Exit codes: 2 for a wrong call, 1 for an unreadable input or a PDF that was not written, 0
    // when done.
    if (args.size() != 3) {
        std::fputs("Aufruf: md2pdf <eingabe.md> <ausgabe.pdf>\n", stderr);
        return 2;
    }
    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "Datei nicht lesbar: %s\n", qPrintable(args.at(1)));
        return 1;
    }
    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    doc.setDefaultStyleSheet(QStringLiteral("h1 { color: #1f4e8c; } h2 { color: #1f4e8c; } "
                                            "table { border-collapse: collapse; } td, th { padding: 3px; }"));
    doc.setMarkdown(QString::fromUtf8(in.readAll()));

    QPdfWriter writer(args.at(2));
    writer.setTitle(QStringLiteral("Handbuch Tamlo SQL"));
    writer.setCreator(QStringLiteral("Tamlo SQL"));
    // 300 dots per inch on A4 portrait, with margins of 20 mm left and right and 18 mm top and
    // bottom.
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
    doc.print(&writer);
    // print() returns no result, so the existence of the output file is the only sign that writing
    // worked.
    if (!QFile::exists(args.at(2))) {
        std::fprintf(stderr, "PDF nicht geschrieben: %s\n", qPrintable(args.at(2)));
        return 1;
    }
    return 0;
}
