/*
 * Builds a report's pages one step at a time, turning the template's bands into positioned
 * PageItems. The constructor registers the passed datasets, groups the bands into sections (group
 * headers, one master band, group footers) and sets the variables. step() then moves through the
 * phases Begin, Rows, Summary, Finish and Done; the Rows phase handles one master row or one
 * section change per call. Layouter is its own EvalContext: identifier() reads fields, variables,
 * Page and Line, and aggregate() reads the accumulators of the current m_scope. Datasets that were
 * not passed in are opened lazily from their SQL, and a band moves to a new page when it would
 * reach the page footer.
 */
#include "platform/report/ReportLayout.h"

#include "platform/Connection.h"
#include "platform/Money.h"

#include <QDir>
#include <QFileInfo>
#include <limits>

namespace report {

namespace {

// Marked noreturn so that callers such as function() may end on fail() without a return statement.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Horizontal values other than Center, Right and Justify become AlignLeft, and vertical values
// other than Center and Bottom become AlignTop.
int alignmentFlags(const ReportObject& o)
{
    int f = o.align == HAlign::Center    ? Qt::AlignHCenter
            : o.align == HAlign::Right   ? Qt::AlignRight
            : o.align == HAlign::Justify ? Qt::AlignJustify
                                         : Qt::AlignLeft;
    f |= o.valign == VAlign::Center   ? Qt::AlignVCenter
         : o.valign == VAlign::Bottom ? Qt::AlignBottom
                                      : Qt::AlignTop;
    if (o.wrap) f |= Qt::TextWordWrap;
    return f;
}

// A value for grouping: type and text, so that null and '' differ.
QString groupKey(const QVariant& v)
{
    // A null value gets a marker text that starts with a control character, so a null group value
    // and an empty text give different keys and open different groups.
    return v.isNull() ? QStringLiteral("\x01null") : valueToText(v);
}

} // namespace

// How a name in an expression was resolved (cached per name).
struct Layouter::Ref
{
    // Field reads the source's current row at column. Variable returns the value cached in the
    // Ref. Page, TotalPages and Line are worked out again at each evaluation.
    enum Kind
    {
        Field,
        Variable,
        Page,
        TotalPages,
        Line
    };
    Kind kind = Variable;
    Source* source = nullptr;
    int column = -1;
    QVariant value;
};

// Dataset keys are stored in lower case. buildSections must run before resolveVariables, because
// variable defaults are evaluated against *this.
Layouter::Layouter(std::shared_ptr<const Template> tmpl, const QVariantMap& variables,
                   QHash<QString, std::shared_ptr<DataSource>> datasets,
                   QHash<QString, ReportFunction> functions, Connection* connection)
    : m_t(std::move(tmpl)), m_connection(connection), m_functions(std::move(functions))
{
    for (auto it = datasets.begin(); it != datasets.end(); ++it) {
        auto s = std::make_unique<Source>();
        s->data = it.value();
        m_sources[it.key().toLower()] = std::move(s);
    }
    buildSections();
    resolveVariables(variables);
}

Layouter::~Layouter() = default;

// Group headers are collected until a MasterData band closes a section. A group footer goes to the
// innermost level of the last section that still lacks one. Example: H1 H2 M F2 F1 gives headers
// [H1,H2]; F2 fills footers[1] and F1 fills footers[0]. Footers that come before any master band
// are ignored.
void Layouter::buildSections()
{
    const QVector<Band>& bands = m_t->bands();
    QVector<int> pending;
    for (int i = 0; i < bands.size(); ++i) {
        if (bands[i].type == BandType::GroupHeader) pending << i;
        if (bands[i].type == BandType::MasterData) {
            Section s;
            s.dataset = bands[i].dataset.toLower();
            s.master = i;
            s.headers = pending;
            s.footers = QVector<int>(pending.size(), -1);
            m_sections << s;
            pending.clear();
        }
        if (bands[i].type == BandType::GroupFooter && !m_sections.isEmpty()) {
            Section& s = m_sections.last();
            for (int k = int(s.footers.size()) - 1; k >= 0; --k)
                if (s.footers[k] < 0) {
                    s.footers[k] = i;
                    break;
                }
        }
    }
    // An aggregate gathers over the rows of its section; outside every
    // section (summary, page bands) over the first one.
    m_aggregateSection = QVector<int>(m_t->aggregates().size(), 0);
    // An aggregate's section comes from the aggregate id range of each band in that section; ids
    // in no section keep section 0.
    for (int s = 0; s < m_sections.size(); ++s) {
        QVector<int> own = m_sections[s].headers + m_sections[s].footers;
        own << m_sections[s].master;
        for (int b : own)
            if (b >= 0)
                for (int id = bands[b].aggregateFirst; id < bands[b].aggregateEnd; ++id)
                    m_aggregateSection[id] = s;
    }
    // Scope 0 gathers over the whole section, and scope k+1 gathers inside group level k. With no
    // sections there is a single scope.
    m_acc.resize(m_t->aggregates().size());
    for (int id = 0; id < m_acc.size(); ++id) {
        const int sec = m_aggregateSection[id];
        m_acc[id].resize(m_sections.isEmpty() ? 1 : m_sections[sec].headers.size() + 1);
    }
}

// Template defaults are evaluated in declaration order, and only when the given map has no key
// that matches the name in any case. Each value is also stored under its last dotted segment, so
// "Report.Title" is found as "title" too. Names resolved while the defaults were evaluated are
// cached with their values at that moment, so m_refs is cleared to make later lookups see the
// final values.
void Layouter::resolveVariables(const QVariantMap& given)
{
    auto set = [this](const QString& name, const QVariant& value) {
        m_variables.insert(name.toLower(), value);
        m_shortVariables.insert(name.section('.', -1).toLower(), value);
    };
    for (const VariableDef& v : m_t->variables()) {
        bool overridden = false;
        for (auto it = given.begin(); it != given.end(); ++it)
            overridden = overridden || it.key().compare(v.name, Qt::CaseInsensitive) == 0;
        if (!overridden) set(v.name, v.value ? v.value->eval(*this) : QVariant());
    }
    for (auto it = given.begin(); it != given.end(); ++it)
        set(it.key(), it.value());
    m_refs.clear();
}

// Returns a passed or already opened source. Otherwise the template must declare the dataset, give
// it SQL and have an open connection. The cursor opens with its parameters as they evaluate now
// and is cached under the lower-case name. If the open throws, nothing is cached.
Layouter::Source& Layouter::source(const QString& name)
{
    const QString key = name.toLower();
    auto it = m_sources.find(key);
    if (it != m_sources.end()) return *it->second;
    const DatasetDef* def = nullptr;
    for (const DatasetDef& d : m_t->datasets())
        if (d.name.toLower() == key) def = &d;
    if (!def) fail(QStringLiteral("Die Datenquelle „%1“ ist in der Vorlage nicht deklariert").arg(name));
    if (def->sql.isEmpty()) fail(QStringLiteral("Die Datenquelle „%1“ wurde nicht übergeben").arg(def->name));
    if (!m_connection || !m_connection->isOpen())
        fail(QStringLiteral("Für die Datenquelle „%1“ fehlt die Datenbankverbindung").arg(def->name));
    auto s = std::make_unique<Source>();
    s->def = def;
    openCursor(*s, paramsOf(*def));
    Source& ref = *s;
    m_sources[key] = std::move(s);
    return ref;
}

// Each parameter expression is evaluated against the current state, so a field of another dataset
// yields that dataset's current row.
SqlParams Layouter::paramsOf(const DatasetDef& def)
{
    SqlParams params;
    for (const DatasetParam& p : def.params)
        params.insert(p.name, p.value->eval(*this));
    return params;
}

// Any exception is rethrown with the dataset's name in the message. Parameters and row are updated
// only after a successful open.
void Layouter::openCursor(Source& s, const SqlParams& params)
{
    try {
        s.data = cursorSource(m_connection->openCursor(s.def->sql, params));
    } catch (const std::exception& e) {
        fail(QStringLiteral("Fehler beim Lesen der Datenquelle „%1“: %2")
                 .arg(s.def->name, QString::fromUtf8(e.what())));
    }
    s.params = params;
    s.row = 0;
}

// Only SQL-opened sources with parameters are re-read, and never one a section iterates over. The
// cursor is reopened only when the parameter values differ from those it was opened with.
void Layouter::followParams(Source& s)
{
    if (s.iterated || !s.def || s.def->params.isEmpty()) return;
    const SqlParams now = paramsOf(*s.def);
    if (now != s.params) openCursor(s, now);
}

// Resolution is cached per exact spelling of the name. Precedence is: dataset field, full variable
// name, Page, TotalPages, Line, then a short variable name, which is tried only for undotted
// names. Names that fail to resolve are not cached, because fail throws before the insert.
QVariant Layouter::identifier(const QString& name)
{
    auto it = m_refs.constFind(name);
    std::shared_ptr<Ref> ref;
    if (it != m_refs.constEnd()) {
        ref = *it;
    } else {
        ref = std::make_shared<Ref>();
        const QString lower = name.toLower();
        const int dot = int(lower.indexOf('.'));
        bool isDataset = false;
        if (dot > 0) {
            const QString ds = lower.left(dot);
            for (const DatasetDef& d : m_t->datasets())
                isDataset = isDataset || d.name.toLower() == ds;
            // Passed datasets count as well, even when the template does not declare them.
            isDataset = isDataset || m_sources.count(ds) > 0;
        }
        if (isDataset) {
            ref->kind = Ref::Field;
            ref->source = &source(lower.left(dot));
            ref->column = ref->source->data->fieldIndex(name.mid(dot + 1));
            if (ref->column < 0)
                fail(QStringLiteral("Das Feld „%1“ gibt es in der Datenquelle „%2“ nicht")
                         .arg(name.mid(dot + 1), name.left(dot)));
        } else if (m_variables.contains(lower)) {
            ref->value = m_variables.value(lower);
        } else if (lower == QLatin1String("page")) {
            ref->kind = Ref::Page;
        } else if (lower == QLatin1String("totalpages")) {
            ref->kind = Ref::TotalPages;
        } else if (lower == QLatin1String("line")) {
            ref->kind = Ref::Line;
        } else if (dot < 0 && m_shortVariables.contains(lower)) {
            ref->value = m_shortVariables.value(lower);
        } else {
            fail(QStringLiteral("Unbekannter Name „%1“ (weder Feld noch Variable)").arg(name));
        }
        m_refs.insert(name, ref);
    }
    switch (ref->kind) {
    case Ref::Field:
        // Parameters are followed first so that the row is read from the right cursor. A row past
        // the end yields null.
        followParams(*ref->source);
        if (!ref->source->data->fetchTo(ref->source->row)) return {};
        return ref->source->data->value(ref->source->row, ref->column);
    case Ref::Page:
        // Finished pages plus one, which is the number of the page being built.
        return qint64(m_pages.size() + 1);
    case Ref::TotalPages:
        return totalPagesMarker();
    case Ref::Line:
        return qint64(m_line);
    default:
        return ref->value;
    }
}

// Program functions are looked up first, so a program function with a built-in's name wins over
// the built-in.
QVariant Layouter::function(const QString& name, const QVariantList& args)
{
    const auto it = m_functions.constFind(name);
    if (it != m_functions.constEnd()) return (*it)(args);
    QVariant result;
    if (callBuiltin(name, args, &result)) return result;
    fail(QStringLiteral("Unbekannte Funktion „%1“").arg(name));
}

// The scope is clamped to the last accumulator. Example: with two group levels there are three
// accumulators; in the Summary phase scope 0 reads the section total, and in the master band scope
// 2 reads the innermost group. Sum returns Money when every gathered value was Money, qint64 when
// every value was Int or LongLong, and double otherwise. Avg is null when nothing was counted.
QVariant Layouter::aggregate(int id)
{
    const QVector<Accumulator>& scopes = m_acc.at(id);
    const Accumulator& a = scopes.at(qMin(m_scope, int(scopes.size()) - 1));
    switch (m_t->aggregates().at(id).kind) {
    case AggregateDef::Count:
        return a.count;
    case AggregateDef::Min:
        return a.min;
    case AggregateDef::Max:
        return a.max;
    case AggregateDef::Avg:
        if (a.count == 0) return {};
        if (a.allMoney) return QVariant::fromValue(Money::fromDouble(a.sum / double(a.count)));
        return a.sum / double(a.count);
    default:
        if (a.allMoney && a.count > 0) return QVariant::fromValue(Money::fromDouble(a.sum));
        if (a.allIntegers) return qint64(a.sum);
        return a.sum;
    }
}

// Only aggregates of the current section gather. The argument is evaluated once per row and added
// to every scope, since each scope encloses the row. Count() counts rows, and a null argument is
// skipped entirely, count included. Min and max compare by number when the new value converts to
// one, otherwise by text, and an unset min or max is always replaced.
void Layouter::accumulate()
{
    const QVector<AggregateDef>& defs = m_t->aggregates();
    for (int id = 0; id < defs.size(); ++id) {
        if (m_aggregateSection[id] != m_section) continue;
        QVariant v;
        if (defs[id].argument) {
            v = defs[id].argument->eval(*this);
            if (v.isNull()) continue; // nulls are left out, as in SQL
        }
        bool numeric = false;
        const double d = valueToNumber(v, &numeric);
        for (Accumulator& a : m_acc[id]) {
            ++a.count;
            if (!defs[id].argument) continue;
            a.sum += d;
            a.allMoney = a.allMoney && v.typeId() == qMetaTypeId<Money>();
            a.allIntegers =
                a.allIntegers && (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong);
            const bool less = numeric ? d < valueToNumber(a.min) : valueToText(v) < valueToText(a.min);
            const bool more = numeric ? d > valueToNumber(a.max) : valueToText(v) > valueToText(a.max);
            if (a.min.isNull() || less) a.min = v;
            if (a.max.isNull() || more) a.max = v;
        }
    }
}

// Called with k+1 when group level k starts, so that level and inner levels restart while outer
// totals keep growing.
void Layouter::resetAggregates(int fromScope)
{
    for (int id = 0; id < m_acc.size(); ++id)
        if (m_aggregateSection[id] == m_section)
            for (int s = fromScope; s < m_acc[id].size(); ++s)
                m_acc[id][s] = Accumulator();
}

// The first error is stored, and every later call rethrows it without stepping again.
void Layouter::step()
{
    if (!m_error.empty()) throw std::runtime_error(m_error);
    try {
        doStep();
    } catch (const std::exception& e) {
        m_error = e.what();
        throw;
    }
}

// Summary is placed with scope 0 so its aggregates give section-wide totals. In label mode no
// summary band is placed.
void Layouter::doStep()
{
    switch (m_phase) {
    case Phase::Begin:
        beginPage();
        m_phase = Phase::Rows;
        break;
    case Phase::Rows:
        if (m_section >= m_sections.size())
            m_phase = Phase::Summary;
        else
            processRow();
        break;
    case Phase::Summary:
        m_scope = 0;
        if (!m_t->labels().enabled && bandOf(BandType::Summary) >= 0) placeFlow(bandOf(BandType::Summary));
        m_phase = Phase::Finish;
        break;
    case Phase::Finish:
        finishPage();
        m_phase = Phase::Done;
        break;
    case Phase::Done:
        break;
    }
}

// When the section's dataset has no row m_row, any open groups are closed while src.row points at
// the last row, so footers show the last row's values. Then the next section starts at row 0.
void Layouter::processRow()
{
    const Section& sec = m_sections[m_section];
    Source& src = source(sec.dataset);
    src.iterated = true;
    const int levels = int(sec.headers.size());
    if (!src.data->fetchTo(m_row)) {
        if (m_started) {
            src.row = m_row - 1;
            closeGroups(0);
        }
        ++m_section;
        m_row = 0;
        m_started = false;
        return;
    }
    src.row = m_row;
    m_line = m_row + 1;
    QVector<QString> values(levels);
    for (int k = 0; k < levels; ++k)
        values[k] = groupKey(m_t->bands()[sec.headers[k]].condition->eval(*this));
    // changed is the first level whose key differs from the previous row. Footers from the
    // innermost level down to that level are placed while the source and Line still show the
    // previous row. Example: keys (A,1) then (A,2) give changed=1, so level 1's footer and header
    // are placed.
    int changed = 0;
    if (m_started) {
        while (changed < levels && values[changed] == m_groupValues[changed])
            ++changed;
        if (changed < levels) {
            src.row = m_row - 1;
            m_line = m_row;
            closeGroups(changed);
            src.row = m_row;
            m_line = m_row + 1;
        }
    }
    // A page break happens at most once per row and never before the section's first row. It also
    // needs a used page: in label mode at least one used cell, otherwise content below the page
    // header.
    bool broken = false;
    for (int k = changed; k < levels; ++k) {
        resetAggregates(k + 1);
        const Band& header = m_t->bands()[sec.headers[k]];
        if (m_started && !broken && header.pageBreak && valueToBool(header.pageBreak->eval(*this))) {
            const bool used = m_t->labels().enabled ? m_cell > 0 : m_y > m_contentTop + 1e-6;
            if (used) {
                finishPage();
                beginPage();
            }
            broken = true;
        }
        m_scope = k + 1;
        if (!m_t->labels().enabled) placeFlow(sec.headers[k]);
    }
    m_groupValues = values;
    m_started = true;
    // Accumulating before the master band is placed makes the row's own value part of the totals
    // it shows.
    accumulate();
    m_scope = levels;
    if (m_t->labels().enabled)
        placeLabel(sec.master);
    else
        placeFlow(sec.master);
    ++m_row;
}

// Footers are closed from the innermost level outward, each under its own scope k+1. In label mode
// no footers are placed.
void Layouter::closeGroups(int fromLevel)
{
    const Section& sec = m_sections[m_section];
    for (int k = int(sec.headers.size()) - 1; k >= fromLevel; --k) {
        m_scope = k + 1;
        if (sec.footers[k] >= 0 && !m_t->labels().enabled) placeFlow(sec.footers[k]);
    }
}

int Layouter::bandOf(BandType type) const
{
    const QVector<Band>& bands = m_t->bands();
    for (int i = 0; i < bands.size(); ++i)
        if (bands[i].type == type) return i;
    return -1;
}

void Layouter::beginPage()
{
    m_page = Page();
    m_page.size = m_t->pageSize();
    const QMarginsF& m = m_t->margins();
    m_cell = 0;
    if (m_t->labels().enabled) {
        if (!m_labelStartUsed) {
            const int cells = m_t->labels().columns * m_t->labels().rows;
            const QVariant start = m_variables.value(QStringLiteral("label.start"), 1);
            m_cell = qBound(0, int(valueToNumber(start)) - 1, cells - 1);
            m_labelStartUsed = true;
        }
        return;
    }
    m_y = m.top();
    const int saved = m_scope;
    m_scope = 0;
    QVector<PageItem> items;
    for (BandType type : {BandType::ReportTitle, BandType::PageHeader}) {
        const int b = bandOf(type);
        if (b < 0 || (type == BandType::ReportTitle && !m_pages.isEmpty())) continue;
        const Band& band = m_t->bands()[b];
        if (band.visible && !valueToBool(band.visible->eval(*this))) continue;
        items.clear();
        const double h = buildBand(band, items);
        append(items, QPointF(m.left(), m_y));
        m_y += h;
    }
    m_scope = saved;
    m_contentTop = m_y;
    const int footer = bandOf(BandType::PageFooter);
    const double footerHeight = footer >= 0 ? m_t->bands()[footer].height : 0;
    m_footerTop = m_t->autoHeight() ? std::numeric_limits<double>::max()
                                    : m_page.size.height() - m.bottom() - footerHeight;
}

// The footer sits at m_footerTop, or right after the content with autoHeight. With autoHeight the
// page height also becomes the content end plus the bottom margin.
void Layouter::finishPage()
{
    const QMarginsF& m = m_t->margins();
    const int footer = bandOf(BandType::PageFooter);
    if (!m_t->labels().enabled && footer >= 0) {
        const Band& band = m_t->bands()[footer];
        const int saved = m_scope;
        m_scope = 0;
        if (!band.visible || valueToBool(band.visible->eval(*this))) {
            QVector<PageItem> items;
            const double h = buildBand(band, items);
            const double top = m_t->autoHeight() ? m_y : m_footerTop;
            append(items, QPointF(m.left(), top));
            if (m_t->autoHeight()) m_y += h;
        }
        m_scope = saved;
    }
    if (m_t->autoHeight()) m_page.size.setHeight(m_y + m.bottom());
    m_pages << m_page;
    m_page = Page();
}

// The band is built first to learn its possibly stretched height. It moves to a new page only when
// it crosses m_footerTop and the page already holds content, so a too-tall band on an empty page
// is still placed.
void Layouter::placeFlow(int index)
{
    const Band& band = m_t->bands()[index];
    if (band.visible && !valueToBool(band.visible->eval(*this))) return;
    QVector<PageItem> items;
    double h = buildBand(band, items);
    if (m_y + h > m_footerTop + 1e-6 && m_y > m_contentTop + 1e-6) {
        finishPage();
        beginPage();
        items.clear();
        // Rebuilt because Page and other values have changed.
        h = buildBand(band, items); // again: Page has changed
    }
    append(items, QPointF(m_t->margins().left(), m_y));
    m_y += h;
}

// Cell to position: with 3 columns, cell 4 gives column 1 and row 1, so the offset is
// left+(width+hgap) and top+(height+vgap). The band's height plays no part in label placement.
void Layouter::placeLabel(int index)
{
    const Band& band = m_t->bands()[index];
    if (band.visible && !valueToBool(band.visible->eval(*this))) return;
    const LabelGrid& g = m_t->labels();
    if (m_cell >= g.columns * g.rows) {
        finishPage();
        beginPage();
    }
    QVector<PageItem> items;
    buildBand(band, items);
    const int col = m_cell % g.columns, row = m_cell / g.columns;
    append(items, QPointF(g.left + col * (g.width + g.hgap), g.top + row * (g.height + g.vgap)));
    ++m_cell;
}

void Layouter::append(const QVector<PageItem>& items, QPointF offset)
{
    for (PageItem item : items) {
        item.rect.translate(offset);
        item.p1 += offset;
        item.p2 += offset;
        m_page.items << item;
    }
}

// The height starts at the band's height and may only grow through stretched text objects. Hidden
// objects, and objects whose build returns false, are left out.
double Layouter::buildBand(const Band& band, QVector<PageItem>& items)
{
    double height = band.height;
    for (const ReportObject& o : band.objects) {
        if (o.visible && !valueToBool(o.visible->eval(*this))) continue;
        PageItem item;
        if (buildObject(band, o, item, height)) items << item;
    }
    return height;
}

bool Layouter::buildObject(const Band& band, const ReportObject& o, PageItem& item, double& bandHeight)
{
    item.kind = o.kind;
    item.rect = o.rect;
    item.color = o.color;
    item.fill = o.fill;
    switch (o.kind) {
    case ObjectKind::Text: {
        item.text = formatted(o);
        item.totalPages = o.text.totalPages;
        const QString family = o.font.isEmpty() ? m_t->fontFamily() : o.font;
        double points = o.size > 0 ? o.size : m_t->fontSize();
        // The font id is cached per object at its starting size. Sizes picked while shrinking are
        // not cached.
        auto known = m_objectFonts.constFind(&o);
        if (known == m_objectFonts.constEnd())
            known = m_objectFonts.insert(&o, m_fonts.fontId(family, points, o.bold, o.italic, o.underline));
        item.font = *known;
        item.flags = alignmentFlags(o);
        item.line = o.border;
        // A 0.6 padding is used when the object has a border or a valid fill.
        item.padding = o.border > 0 || o.fill.isValid() ? 0.6 : 0; // text off the frame
        const double room = o.rect.width() - 2 * item.padding;
        // Shrinks in 0.5 point steps until the text fits or the size is no longer above 4;
        // example: 10pt tries 9.5, then 9, and so on.
        while (o.shrink && points > 4 && m_fonts.textWidth(item.font, item.text) > room) {
            points -= 0.5;
            item.font = m_fonts.fontId(family, points, o.bold, o.italic, o.underline);
        }
        // Multi-line and TotalPages texts are given a width of room+1, which forces the height
        // measurement. If the text needs more than the rect's height, the rect grows and the band
        // grows to at least its bottom.
        if (band.stretch && o.wrap && !item.text.isEmpty()) {
            // One line that fits is measured once, here; painting uses it.
            const double width = item.text.contains(QLatin1Char('\n')) || item.totalPages
                                     ? room + 1
                                     : m_fonts.textWidth(item.font, item.text);
            if (width <= room) {
                item.textWidth = width;
            } else {
                const double needed = m_fonts.textHeight(item.font, item.text, room, item.flags);
                if (needed > item.rect.height()) {
                    item.rect.setHeight(needed);
                    bandHeight = qMax(bandHeight, item.rect.bottom());
                }
            }
        }
        return true;
    }
    case ObjectKind::Barcode:
        // The object is dropped when encodeBarcode returns null.
        item.barcode = encodeBarcode(o.barcodeType, valueToText(o.value->eval(*this)).trimmed(), o.humanText);
        return item.barcode != nullptr;
    case ObjectKind::Picture:
        item.image = picture(o);
        item.stretchImage = o.stretchPicture;
        return !item.image.isNull();
    case ObjectKind::Line:
        item.p1 = o.p1;
        item.p2 = o.p2;
        item.line = o.lineWidth;
        return true;
    case ObjectKind::Rect:
        item.line = o.lineWidth;
        item.radius = o.radius;
        return true;
    case ObjectKind::Chart:
        item.chart = chart(o);
        return true;
    }
    return false;
}

// A format applies only when the text is a single expression. "date", "datetime" (with a fixed
// pattern) and "money" pick their own built-in, and any other format is passed as the formatfloat
// pattern. If the built-in leaves out unset, the result is an empty string.
QString Layouter::formatted(const ReportObject& o)
{
    if (o.format.isEmpty() || !o.text.isSingleExpression()) return o.text.evaluate(*this);
    const QVariant v = o.text.parts[0].expr->eval(*this);
    QVariant out;
    if (o.format == QLatin1String("date"))
        callBuiltin(QStringLiteral("formatdate"), {v}, &out);
    else if (o.format == QLatin1String("datetime"))
        callBuiltin(QStringLiteral("formatdatetime"), {QStringLiteral("dd.MM.yyyy hh:mm"), v}, &out);
    else if (o.format == QLatin1String("money"))
        callBuiltin(QStringLiteral("formatmoney"), {v}, &out);
    else
        callBuiltin(QStringLiteral("formatfloat"), {o.format, v}, &out);
    return out.toString();
}

// A field picture is read from the field's bytes, and a null field gives no image. A file path is
// resolved against the template folder and cached per path, and the cache also keeps images that
// failed to load.
QImage Layouter::picture(const ReportObject& o)
{
    if (!o.field.isEmpty()) {
        const QVariant v = identifier(o.field);
        if (v.isNull()) return {};
        return QImage::fromData(v.toByteArray());
    }
    const QString path = QFileInfo(o.file).isAbsolute() ? o.file : QDir(m_t->folder()).filePath(o.file);
    auto it = m_files.constFind(path);
    if (it == m_files.constEnd()) it = m_files.insert(path, QImage(path));
    return *it;
}

// Walks the dataset from row 0 for at most 500 rows, moving src.row so the label and value
// expressions read each row in turn. The previous row is restored afterwards. Without a label
// expression, labels are 1-based row numbers.
std::shared_ptr<const ChartData> Layouter::chart(const ReportObject& o)
{
    Source& src = source(o.dataset);
    followParams(src);
    const int saved = src.row;
    auto data = std::make_shared<ChartData>();
    data->title = o.title;
    data->color = o.color;
    for (int row = 0; row < 500 && src.data->fetchTo(row); ++row) {
        src.row = row;
        data->labels << (o.label ? valueToText(o.label->eval(*this)) : QString::number(row + 1));
        data->values << valueToNumber(o.value->eval(*this));
    }
    src.row = saved;
    return data;
}

} // namespace report
