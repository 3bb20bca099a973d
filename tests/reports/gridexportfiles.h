/*
 * Reads back the files an export wrote, so tests can check them. readFile returns a file's raw
 * bytes. zipPart runs the external unzip tool to pull one member of an .xlsx archive into memory.
 * Workbook builds on zipPart: its constructor fetches the shared strings, styles, one worksheet
 * and the workbook part, then parses them so that cell values resolve against the string table and
 * cell styles resolve against the parsed cellXfs and font lists. All lookups go by A1 reference
 * into the cells hash, and a reference never written yields a default Cell.
 */
#pragma once

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

// Reading the files of the grid export back: an .xlsx is opened as Excel
// would, from its parts (unzip), and the cells, their number formats and
// fonts looked up by A1 reference.
namespace GridExportFiles {

// Gives an empty array both for a file that cannot be opened and for an empty file, so callers
// cannot tell these two apart.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One part of a zip file ("xl/worksheets/sheet1.xml"); empty when missing.
inline QByteArray zipPart(const QString& zip, const QString& part)
{
    QProcess unzip;
    // With -p, unzip writes the member's bytes to standard output instead of extracting to disk.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, part});
    // Every failure gives an empty array, which isValid and the parsers then treat as an absent
    // part: the tool cannot start, it runs longer than 30 seconds, or it exits non-zero (for
    // example when the member is not in the archive).
    if (!unzip.waitForFinished(30000) || unzip.exitCode() != 0) return {};
    return unzip.readAllStandardOutput();
}

class Workbook
{
public:
    struct Cell
    {
        QString value; // the text, or the number as written
        // True when the c element has no t attribute or has t="n"; shared strings, inline strings
        // and other types stay false.
        bool number = false;
        // Index into the cellXfs list, taken from the s attribute; 0 when the attribute is absent.
        int style = 0;
    };

    // The cells of sheet number sheet (from 1) of the file.
    explicit Workbook(const QString& path, int sheet = 1)
    {
        // Shared strings must be parsed before readCells, because readCells turns the index of a
        // t="s" cell into text through strings.
        readStrings(zipPart(path, QStringLiteral("xl/sharedStrings.xml")));
        readStyles(zipPart(path, QStringLiteral("xl/styles.xml")));
        sheetXml = zipPart(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet));
        workbookXml = zipPart(path, QStringLiteral("xl/workbook.xml"));
        readCells(sheetXml);
    }

    // An empty shared-strings or styles part does not make the workbook invalid; only the sheet
    // and the workbook part are required.
    bool isValid() const { return !sheetXml.isEmpty() && !workbookXml.isEmpty(); }
    bool has(const QString& ref) const { return cells.contains(ref); }
    QString text(const QString& ref) const { return cells.value(ref).value; }
    // Returns 0 for a missing cell and for a value that is not a number.
    double number(const QString& ref) const { return cells.value(ref).value.toDouble(); }
    bool isNumber(const QString& ref) const { return cells.value(ref).number; }
    // Goes from style to xfFont to fontBold, and any index out of range gives 0 or false. A
    // missing cell therefore reads with the font of style 0.
    bool isBold(const QString& ref) const { return fontBold.value(xfFont.value(cells.value(ref).style)); }
    // The cell's number format code ("" for General).
    QString format(const QString& ref) const { return formatCode(xfNumFmt.value(cells.value(ref).style)); }
    QStringList sheetNames() const
    {
        QStringList names;
        // Runs a regex over the raw XML and decodes only &amp;; any other entity in a name stays
        // as written.
        static const QRegularExpression sheet(QStringLiteral("<sheet name=\"([^\"]*)\""));
        for (auto it = sheet.globalMatch(QString::fromUtf8(workbookXml)); it.hasNext();)
            names << it.next().captured(1).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
        return names;
    }
    // The last row (1-based) with a value; 0 for an empty sheet.
    int lastRow() const
    {
        int last = 0;
        static const QRegularExpression letters(QStringLiteral("^[A-Z]+"));
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (!it.value().value.isEmpty()) last = qMax(last, QString(it.key()).remove(letters).toInt());
        return last;
    }
    // Cells in the row (1-based), by reference.
    int cellsInRow(int row) const
    {
        int n = 0;
        static const QRegularExpression letters(QStringLiteral("^[A-Z]+"));
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            if (QString(it.key()).remove(letters).toInt() == row) ++n;
        return n;
    }

    // Public so that tests can search the raw sheet XML directly.
    QByteArray sheetXml, workbookXml;
    QHash<QString, Cell> cells;
    QStringList strings;
    // Filled only from the numFmt elements of styles.xml.
    QHash<int, QString> numFmts; // custom formats by id
    // Parallel lists with one entry per xf inside cellXfs, in document order, so a cell's style
    // number indexes both lists.
    QList<int> xfNumFmt, xfFont;
    // One entry per font element, set to true when a b element appears after that font.
    QList<bool> fontBold;

private:
    QString formatCode(int id) const
    {
        // A custom code wins. Ids 49 and 1 map to fixed codes, 0 maps to empty, and any other id
        // maps to "builtin N".
        if (numFmts.contains(id)) return numFmts.value(id);
        if (id == 49) return QStringLiteral("@");
        if (id == 1) return QStringLiteral("0");
        return id == 0 ? QString() : QStringLiteral("builtin %1").arg(id);
    }

    void readStrings(const QByteArray& xml)
    {
        // Every t element is appended in document order, so its position is the index that t="s"
        // cells refer to.
        QXmlStreamReader r(xml);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.name() == QLatin1String("t"))
                strings << r.readElementText();
    }

    void readStyles(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        // Keeps xf handling inside cellXfs; xf elements in other sections are ignored.
        bool inXfs = false;
        while (!r.atEnd()) {
            const auto token = r.readNext();
            if (token == QXmlStreamReader::EndElement && r.name() == QLatin1String("cellXfs")) inXfs = false;
            if (token != QXmlStreamReader::StartElement) continue;
            const auto a = r.attributes();
            if (r.name() == QLatin1String("numFmt"))
                numFmts.insert(a.value("numFmtId").toInt(), a.value("formatCode").toString());
            else if (r.name() == QLatin1String("font"))
                fontBold << false;
            else if (r.name() == QLatin1String("b") && !fontBold.isEmpty())
                fontBold.last() = true;
            else if (r.name() == QLatin1String("cellXfs"))
                inXfs = true;
            else if (inXfs && r.name() == QLatin1String("xf")) {
                xfNumFmt << a.value("numFmtId").toInt();
                xfFont << a.value("fontId").toInt();
            }
        }
    }

    void readCells(const QByteArray& xml)
    {
        QXmlStreamReader r(xml);
        // ref, type and cell carry over from a c element to its v or t child.
        QString ref, type;
        Cell cell;
        while (!r.atEnd()) {
            const auto token = r.readNext();
            if (token != QXmlStreamReader::StartElement) continue;
            if (r.name() == QLatin1String("c")) {
                ref = r.attributes().value("r").toString();
                type = r.attributes().value("t").toString();
                cell = Cell{QString(), false, r.attributes().value("s").toInt()};
                // Inserting at the start of c keeps cells that only carry a style visible to has
                // and cellsInRow.
                cells.insert(ref, cell); // a formatted empty cell has no value
            } else if (r.name() == QLatin1String("v")) {
                const QString v = r.readElementText();
                // For example, <c r="B2" s="3"><v>-3</v></c> gives number true, value "-3" and
                // style 3.
                cell.number = type.isEmpty() || type == QLatin1String("n");
                // A t="s" cell with v "5" takes strings[5]; an index out of range gives an empty
                // value.
                cell.value = type == QLatin1String("s") ? strings.value(v.toInt()) : v;
                cells.insert(ref, cell);
            } else if (r.name() == QLatin1String("t") && type == QLatin1String("inlineStr")) {
                // Inline string text replaces the value, and number keeps its false from the c
                // element.
                cell.value = r.readElementText();
                cells.insert(ref, cell);
            }
        }
    }
};

} // namespace GridExportFiles
