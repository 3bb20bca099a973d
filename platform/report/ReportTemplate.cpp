/*
 * Reads an XML print template into an immutable Template. TemplateParser walks the document with
 * one QXmlStreamReader: run expects a <report> root, readReport reads its attributes and hands
 * child elements to readers for variables, datasets, bands and label grids, and each band collects
 * its text and graphic objects. Attribute helpers convert and check values and fail with a
 * TemplateError carrying the file name and the reader's current line. Expressions in attributes
 * and text contents are parsed as they are read and add their aggregates to the template's shared
 * list, so each band records the index range its content added. After reading, run checks that
 * every masterData band names a declared dataset.
 */
#include "platform/report/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace report {

namespace {

QString whatOf(const QString& fileName, int line, const QString& message)
{
    // A line of 0 or below means the file as a whole could not be read, as for a missing file;
    // otherwise the message names the line.
    if (line <= 0)
        return QStringLiteral("Die Druckvorlage %1 kann nicht gelesen werden: %2").arg(fileName, message);
    return QStringLiteral("Die Druckvorlage %1 ist fehlerhaft (Zeile %2): %3")
        .arg(fileName)
        .arg(line)
        .arg(message);
}

} // namespace

// The parts are kept in fields next to the combined what() text.
TemplateError::TemplateError(const QString& fileName, int line, const QString& message)
    : std::runtime_error(whatOf(fileName, line, message).toStdString()), fileName(fileName), line(line),
      message(message)
{
}

QString Template::folder() const
{
    // A template parsed without a file name has no folder.
    return m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).absolutePath();
}

class TemplateParser
{
public:
    // The parser fills the template step by step; run returns it only after every check has
    // passed.
    TemplateParser(const QByteArray& xml, const QString& fileName)
        : m_xml(xml), m_t(std::make_shared<Template>())
    {
        m_t->m_fileName = fileName;
    }
    std::shared_ptr<const Template> run();

private:
    [[noreturn]] void fail(const QString& message) const
    {
        // Errors point at the line the reader is on at the moment of failure.
        throw TemplateError(m_t->m_fileName, int(m_xml.lineNumber()), message);
    }
    void checkAttributes(const QStringList& allowed);
    QString attr(const char* name) const { return m_xml.attributes().value(QLatin1String(name)).toString(); }
    bool has(const char* name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }
    double number(const char* name, double fallback);
    int integer(const char* name, int fallback);
    bool flag(const char* name, bool fallback);
    QColor color(const char* name, const QColor& fallback);
    std::shared_ptr<Expr> expression(const char* name);
    int choice(const char* name, const QStringList& values, int fallback);
    void readReport();
    void readPage(const QString& page);
    void readVariable();
    void readDataset();
    void readBand();
    void readLabels();
    ReportObject readObject();
    void readTextObject(ReportObject& o);
    void readGraphicObject(ReportObject& o);
    void skipToEnd();

    QXmlStreamReader m_xml;
    std::shared_ptr<Template> m_t;
};

// Each element reader calls this first, so an attribute not in allowed fails with its name and
// element.
void TemplateParser::checkAttributes(const QStringList& allowed)
{
    for (const QXmlStreamAttribute& a : m_xml.attributes())
        if (!allowed.contains(a.name().toString()))
            fail(QStringLiteral("Unbekanntes Attribut „%1“ in <%2>")
                     .arg(a.name().toString(), m_xml.name().toString()));
}

double TemplateParser::number(const char* name, double fallback)
{
    // A missing attribute gives fallback; a present one that is not a number fails; whitespace
    // around it is allowed.
    if (!has(name)) return fallback;
    bool ok = false;
    const double v = attr(name).trimmed().toDouble(&ok);
    if (!ok) fail(QStringLiteral("„%1“ ist keine Zahl (Attribut %2)").arg(attr(name), QLatin1String(name)));
    return v;
}

int TemplateParser::integer(const char* name, int fallback)
{
    if (!has(name)) return fallback;
    bool ok = false;
    const int v = attr(name).trimmed().toInt(&ok);
    // Also requires at least 1, so "0" fails even though it parses.
    if (!ok || v < 1)
        fail(QStringLiteral("„%1“ ist keine ganze Zahl größer 0 (Attribut %2)")
                 .arg(attr(name), QLatin1String(name)));
    return v;
}

bool TemplateParser::flag(const char* name, bool fallback)
{
    if (!has(name)) return fallback;
    // Only "false" and "true" are accepted.
    return choice(name, {QStringLiteral("false"), QStringLiteral("true")}, 0) == 1;
}

int TemplateParser::choice(const char* name, const QStringList& values, int fallback)
{
    if (!has(name)) return fallback;
    // The trimmed value's index in values is returned. Example: orientation="landscape" against
    // {portrait, landscape} gives 1. Matching is case-sensitive.
    const int i = int(values.indexOf(attr(name).trimmed()));
    if (i < 0)
        fail(QStringLiteral("Unbekannter Wert „%1“ für %2 (erlaubt: %3)")
                 .arg(attr(name), QLatin1String(name), values.join(QStringLiteral(", "))));
    return i;
}

QColor TemplateParser::color(const char* name, const QColor& fallback)
{
    if (!has(name)) return fallback;
    // Only #rrggbb is accepted, so named colours and short forms fail before QColor sees them.
    static const QRegularExpression rgb(QStringLiteral("^#[0-9a-fA-F]{6}$"));
    if (!rgb.match(attr(name)).hasMatch())
        fail(QStringLiteral("„%1“ ist keine Farbe #rrggbb (Attribut %2)")
                 .arg(attr(name), QLatin1String(name)));
    return QColor(attr(name));
}

// An expression attribute: names may stand in brackets as in a text
// ("[T.CAT] <> 'C'"); a bracket pair counts as parentheses.
std::shared_ptr<Expr> TemplateParser::expression(const char* name)
{
    if (!has(name)) return nullptr;
    const QString text = attr(name);
    QString plain = text;
    bool quoted = false;
    // Example: "[T.CAT] <> 'C'" becomes "(T.CAT) <> 'C'"; brackets inside single quotes stay
    // unchanged.
    for (QChar& c : plain) {
        if (c == '\'')
            quoted = !quoted;
        else if (!quoted && c == '[')
            c = '(';
        else if (!quoted && c == ']')
            c = ')';
    }
    try {
        // plain has the same length as text, so position + 1 is a 1-based character position in
        // the attribute as written.
        return parseExpression(plain, &m_t->m_aggregates);
    } catch (const ExprSyntaxError& e) {
        fail(QStringLiteral("Fehler im Ausdruck „%1“ (Attribut %2, Zeichen %3): %4")
                 .arg(text, QLatin1String(name))
                 .arg(e.position + 1)
                 .arg(e.message));
    }
}

void TemplateParser::skipToEnd()
{
    // Consumes the rest of an element that must be empty: stops at its end tag and fails on a
    // child element or non-whitespace text.
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        if (m_xml.isEndElement()) return;
        if (m_xml.isStartElement()) fail(QStringLiteral("<%1> darf hier nichts enthalten").arg(m_xml.name()));
        if (m_xml.isCharacters() && !m_xml.isWhitespace())
            fail(QStringLiteral("Unerwarteter Text in <%1>").arg(m_xml.name()));
    }
}

std::shared_ptr<const Template> TemplateParser::run()
{
    bool found = false;
    while (!m_xml.atEnd()) {
        m_xml.readNext();
        // Only the first start element is read; the loop breaks after readReport, so nothing after
        // the root is examined.
        if (m_xml.isStartElement()) {
            if (m_xml.name() != QLatin1String("report"))
                fail(QStringLiteral("Das Wurzelelement muss <report> sein, nicht <%1>").arg(m_xml.name()));
            readReport();
            found = true;
            break;
        }
    }
    // Errors the reader met while reading are reported here, after readReport has returned.
    if (m_xml.hasError()) fail(QStringLiteral("XML-Fehler: %1").arg(m_xml.errorString()));
    if (!found)
        throw TemplateError(m_t->m_fileName, int(m_xml.lineNumber()),
                            QStringLiteral("Kein <report>-Element"));
    // Data bands must name a dataset the template declares.
    for (const Band& b : m_t->m_bands) {
        if (b.type != BandType::MasterData) continue;
        bool known = false;
        for (const DatasetDef& d : m_t->m_datasets)
            known = known || d.name.compare(b.dataset, Qt::CaseInsensitive) == 0;
        if (!known)
            throw TemplateError(m_t->m_fileName, b.line,
                                QStringLiteral("Die Datenquelle „%1“ ist nicht deklariert").arg(b.dataset));
    }
    return m_t;
}

void TemplateParser::readReport()
{
    checkAttributes({"title", "page", "orientation", "margins", "font", "fontsize"});
    m_t->m_title = attr("title");
    m_t->m_landscape =
        choice("orientation", {QStringLiteral("portrait"), QStringLiteral("landscape")}, 0) == 1;
    // orientation is read before page because readPage swaps width and height for landscape.
    readPage(has("page") ? attr("page") : QStringLiteral("A4"));
    if (has("margins")) {
        // One number sets all four sides; otherwise four numbers are needed. Example: "10" gives
        // 10 mm on each side, while "10 15" fails.
        const QStringList parts = attr("margins").simplified().split(' ');
        QVector<double> m;
        for (const QString& p : parts) {
            bool ok = false;
            m << p.toDouble(&ok);
            if (!ok) fail(QStringLiteral("„%1“ ist keine Zahl (Attribut margins)").arg(p));
        }
        if (m.size() == 1) m = {m[0], m[0], m[0], m[0]};
        if (m.size() != 4) fail(QStringLiteral("margins braucht vier Zahlen: links oben rechts unten"));
        m_t->m_margins = QMarginsF(m[0], m[1], m[2], m[3]);
    }
    if (has("font")) m_t->m_fontFamily = attr("font");
    // The base font size defaults to 9.
    m_t->m_fontSize = number("fontsize", 9);
    // Walks the direct children of <report> until its end tag.
    while (m_xml.readNextStartElement()) {
        const auto n = m_xml.name();
        if (n == QLatin1String("variable"))
            readVariable();
        else if (n == QLatin1String("dataset"))
            readDataset();
        else if (n == QLatin1String("band"))
            readBand();
        else if (n == QLatin1String("labels"))
            readLabels();
        else
            fail(QStringLiteral("Unbekanntes Element <%1>").arg(n));
    }
}

void TemplateParser::readPage(const QString& page)
{
    static const QHash<QString, QSizeF> named{
        {"A4", {210, 297}}, {"A5", {148, 210}}, {"A3", {297, 420}}, {"Letter", {215.9, 279.4}}};
    QSizeF size;
    // Named sizes match exactly after trimming, case-sensitive.
    if (named.contains(page.trimmed())) {
        size = named.value(page.trimmed());
    } else {
        static const QRegularExpression wh(
            QStringLiteral("^\\s*(\\d+(?:\\.\\d+)?)\\s*x\\s*(\\d+(?:\\.\\d+)?|auto)\\s*$"));
        const auto m = wh.match(page);
        if (!m.hasMatch())
            fail(QStringLiteral("Unbekannte Seitengröße „%1“ (A4, A5, Letter oder „B x H“ in mm)").arg(page));
        size = QSizeF(m.captured(1).toDouble(),
                      m.captured(2) == QLatin1String("auto") ? 0 : m.captured(2).toDouble());
        if (size.width() <= 0) fail(QStringLiteral("Die Seitenbreite muss größer 0 sein"));
    }
    // Landscape swaps fixed sizes only; an auto height keeps the width as given.
    if (m_t->m_landscape && size.height() > 0) size.transpose();
    m_t->m_pageSize = size;
}

void TemplateParser::readVariable()
{
    checkAttributes({"name", "value"});
    VariableDef v;
    v.name = attr("name");
    if (v.name.isEmpty()) fail(QStringLiteral("<variable> ohne name"));
    // value stays null when the attribute is absent.
    v.value = expression("value");
    m_t->m_variables << v;
    skipToEnd();
}

void TemplateParser::readDataset()
{
    checkAttributes({"name", "sql"});
    DatasetDef d;
    // The line is taken before the children are read, so it points at the <dataset> tag.
    d.line = int(m_xml.lineNumber());
    d.name = attr("name");
    d.sql = attr("sql");
    if (d.name.isEmpty()) fail(QStringLiteral("<dataset> ohne name"));
    while (m_xml.readNextStartElement()) {
        if (m_xml.name() != QLatin1String("param"))
            fail(QStringLiteral("Unbekanntes Element <%1> in <dataset>").arg(m_xml.name()));
        checkAttributes({"name", "value"});
        // Params keep document order.
        DatasetParam p{attr("name"), expression("value")};
        if (p.name.isEmpty() || !p.value) fail(QStringLiteral("<param> braucht name und value"));
        d.params << p;
        skipToEnd();
    }
    m_t->m_datasets << d;
}

void TemplateParser::readLabels()
{
    checkAttributes({"columns", "rows", "width", "height", "left", "top", "hgap", "vgap"});
    LabelGrid& g = m_t->m_labels;
    g.enabled = true;
    // columns and rows default to 1 and, through integer(), must be at least 1.
    g.columns = integer("columns", 1);
    g.rows = integer("rows", 1);
    g.width = number("width", 0);
    g.height = number("height", 0);
    if (g.width <= 0 || g.height <= 0) fail(QStringLiteral("<labels> braucht width und height größer 0"));
    g.left = number("left", 0);
    g.top = number("top", 0);
    g.hgap = number("hgap", 0);
    g.vgap = number("vgap", 0);
    skipToEnd();
}

void TemplateParser::readBand()
{
    checkAttributes({"type", "height", "stretch", "dataset", "condition", "pageBreak", "visible"});
    Band b;
    b.line = int(m_xml.lineNumber());
    // aggregateFirst and aggregateEnd bracket the aggregates this band's expressions and objects
    // add. Example: with 3 aggregates before and 2 added here, the range is 3 to 5.
    b.aggregateFirst = int(m_t->m_aggregates.size());
    if (!has("type")) fail(QStringLiteral("<band> ohne type"));
    // The position in the list is cast to BandType, so the order must follow the enum.
    b.type = BandType(choice(
        "type",
        {"reportTitle", "pageHeader", "groupHeader", "masterData", "groupFooter", "summary", "pageFooter"},
        0));
    b.height = number("height", 0);
    if (b.height < 0) fail(QStringLiteral("Die Höhe eines Bandes darf nicht negativ sein"));
    b.stretch = flag("stretch", false);
    b.dataset = attr("dataset");
    b.condition = expression("condition");
    b.pageBreak = expression("pageBreak");
    b.visible = expression("visible");
    // masterData needs a dataset and groupHeader a condition; other types need neither.
    if (b.type == BandType::MasterData && b.dataset.isEmpty())
        fail(QStringLiteral("masterData braucht dataset"));
    if (b.type == BandType::GroupHeader && !b.condition)
        fail(QStringLiteral("groupHeader braucht condition"));
    // Every child element becomes an object; unknown names fail in readObject.
    while (m_xml.readNextStartElement())
        b.objects << readObject();
    b.aggregateEnd = int(m_t->m_aggregates.size());
    m_t->m_bands << b;
}

ReportObject TemplateParser::readObject()
{
    ReportObject o;
    // The object's line is kept, taken at its start tag.
    o.line = int(m_xml.lineNumber());
    const auto n = m_xml.name();
    // The index in kinds is cast to ObjectKind, so the order must follow the enum.
    static const QStringList kinds{"text", "barcode", "picture", "line", "rect", "chart"};
    const int kind = int(kinds.indexOf(n.toString()));
    if (kind < 0) fail(QStringLiteral("Unbekanntes Element <%1>").arg(n));
    o.kind = ObjectKind(kind);
    if (o.kind == ObjectKind::Text)
        readTextObject(o);
    else
        readGraphicObject(o);
    return o;
}

void TemplateParser::readTextObject(ReportObject& o)
{
    checkAttributes({"x", "y", "w", "h", "font", "size", "bold", "italic", "underline", "align", "valign",
                     "wrap", "color", "fill", "border", "format", "visible"});
    // Missing position or size attributes default to 0.
    o.rect = QRectF(number("x", 0), number("y", 0), number("w", 0), number("h", 0));
    o.font = attr("font");
    o.size = number("size", 0);
    o.bold = flag("bold", false);
    o.italic = flag("italic", false);
    o.underline = flag("underline", false);
    o.align = HAlign(choice("align", {"left", "center", "right", "justify"}, 0));
    o.valign = VAlign(choice("valign", {"top", "center", "bottom"}, 0));
    // Texts wrap unless wrap="false".
    o.wrap = flag("wrap", true);
    o.color = color("color", Qt::black);
    o.fill = color("fill", QColor());
    o.border = number("border", 0);
    o.format = attr("format");
    // Number formats: optional # and commas, zeros, and an optional part of a dot and zeros, e.g.
    // "#,##0.00" or "0".
    static const QRegularExpression numberFormat(QStringLiteral("^[#,]*0*(\\.0+)?$"));
    if (!o.format.isEmpty() && o.format != QLatin1String("date") && o.format != QLatin1String("datetime") &&
        o.format != QLatin1String("money") && !numberFormat.match(o.format).hasMatch())
        fail(QStringLiteral("Unbekanntes Format „%1“ (date, datetime, money oder z. B. 0.00)").arg(o.format));
    o.visible = expression("visible");
    // The line is taken before readElementText, which moves the reader to the end tag.
    const int line = int(m_xml.lineNumber());
    const QString content = m_xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
    if (m_xml.hasError()) fail(QStringLiteral("<text> darf nur Text enthalten"));
    try {
        o.text = parseTextTemplate(content, &m_t->m_aggregates);
    } catch (const ExprSyntaxError& e) {
        // Example: an error at character 25 of content whose first 25 characters hold two line
        // breaks is reported two lines below the <text> tag.
        const int extra = int(content.left(e.position).count('\n'));
        throw TemplateError(
            m_t->m_fileName, line + extra,
            QStringLiteral("Fehler im Ausdruck (Zeichen %1): %2").arg(e.position + 1).arg(e.message));
    }
}

void TemplateParser::readGraphicObject(ReportObject& o)
{
    switch (o.kind) {
    case ObjectKind::Barcode:
        checkAttributes({"x", "y", "w", "h", "type", "value", "text", "visible"});
        // The type defaults to index 1, code128.
        o.barcodeType = BarcodeType(choice("type", {"ean13", "code128", "qr"}, 1));
        o.value = expression("value");
        if (!o.value) fail(QStringLiteral("<barcode> braucht value"));
        // Human-readable text defaults to on for EAN-13 and Code 128 and to off for QR.
        o.humanText = flag("text", o.barcodeType != BarcodeType::Qr);
        break;
    case ObjectKind::Picture:
        checkAttributes({"x", "y", "w", "h", "field", "file", "fit", "visible"});
        o.field = attr("field");
        o.file = attr("file");
        // Exactly one of field and file must be set: both empty or both set fails.
        if (o.field.isEmpty() == o.file.isEmpty()) fail(QStringLiteral("<picture> braucht field oder file"));
        if (!o.field.isEmpty() && !o.field.contains('.'))
            fail(QStringLiteral("field muss „Datenquelle.FELD“ sein, nicht „%1“").arg(o.field));
        o.stretchPicture = choice("fit", {"keep", "stretch"}, 0) == 1;
        break;
    case ObjectKind::Line:
        checkAttributes({"x1", "y1", "x2", "y2", "width", "color", "visible"});
        o.p1 = QPointF(number("x1", 0), number("y1", 0));
        o.p2 = QPointF(number("x2", 0), number("y2", 0));
        o.lineWidth = number("width", 0.2);
        o.color = color("color", Qt::black);
        // The rect of a line is the normalized bounding box of its two end points.
        o.rect = QRectF(o.p1, o.p2).normalized();
        break;
    case ObjectKind::Rect:
        checkAttributes({"x", "y", "w", "h", "width", "color", "fill", "radius", "visible"});
        o.lineWidth = number("width", 0.2);
        o.color = color("color", Qt::black);
        o.fill = color("fill", QColor());
        o.radius = number("radius", 0);
        break;
    default: // chart
        checkAttributes({"x", "y", "w", "h", "dataset", "label", "value", "color", "title", "visible"});
        o.dataset = attr("dataset");
        o.label = expression("label");
        o.value = expression("value");
        o.color = color("color", QColor(0x4a, 0x78, 0xb0));
        o.title = attr("title");
        if (o.dataset.isEmpty() || !o.value) fail(QStringLiteral("<chart> braucht dataset und value"));
        break;
    }
    // All kinds but Line read x, y, w and h here, after the kind-specific attributes.
    if (o.kind != ObjectKind::Line)
        o.rect = QRectF(number("x", 0), number("y", 0), number("w", 0), number("h", 0));
    o.visible = expression("visible");
    skipToEnd();
}

std::shared_ptr<const Template> Template::parse(const QByteArray& xml, const QString& fileName)
{
    TemplateParser p(xml, fileName);
    return p.run();
}

std::shared_ptr<const Template> Template::load(const QString& path)
{
    QFile f(path);
    if (!f.exists()) throw TemplateError(path, 0, QStringLiteral("Die Datei existiert nicht."));
    if (!f.open(QIODevice::ReadOnly)) throw TemplateError(path, 0, f.errorString());
    return parse(f.readAll(), path);
}

} // namespace report
