/*
 * Turns report expression text into an evaluable tree and supplies the value conversions and
 * built-in functions that tree uses. A Lexer cuts the text into tokens, and a recursive-descent
 * Parser builds Literal, Identifier, Aggregate, Binary, Unary and Call nodes. Each node's eval
 * asks an EvalContext for names, aggregates and functions. Syntax problems throw ExprSyntaxError
 * with a position in the text, while problems found during evaluation throw std::runtime_error.
 * parseTextTemplate splits text holding [expression] inserts into parts, and the value helpers
 * format numbers and dates in German conventions.
 */
#include "platform/report/ReportExpression.h"

#include "platform/Clock.h"
#include "platform/Money.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QStringDecoder>
#include <cmath>

namespace report {

// Keeps message and position beside the std::runtime_error text so parseTextTemplate can rethrow
// with a shifted position.
ExprSyntaxError::ExprSyntaxError(const QString& message, int position)
    : std::runtime_error(message.toStdString()), message(message), position(position)
{
}

namespace {

// Evaluation errors use a plain std::runtime_error, unlike syntax errors, which carry a position.
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

// Money counts as numeric; Bool does not, and order() adds Bool separately.
bool isNumeric(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
        return true;
    default:
        return v.typeId() == qMetaTypeId<Money>();
    }
}

bool isText(const QVariant& v)
{
    // Byte arrays count as text, so '+' concatenates them.
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

// ---- tokens ----

struct Token
{
    enum Kind
    {
        End,
        Number,
        String,
        Name,
        Op
    };
    Kind kind = End;
    QString text;
    QVariant value;
    int pos = 0;
};

class Lexer
{
public:
    explicit Lexer(const QString& s) : m_s(s) {}
    Token next();

private:
    Token name(int start);
    // Holds a reference, so the text must outlive the lexer; parseExpression's parameter keeps it
    // alive for the whole parse.
    const QString& m_s;
    int m_i = 0;
};

Token Lexer::next()
{
    while (m_i < m_s.size() && m_s[m_i].isSpace())
        ++m_i;
    Token t;
    t.pos = m_i;
    if (m_i >= m_s.size()) return t;
    const QChar c = m_s[m_i];
    // Numbers have no sign and no leading dot: '-5' is unary minus applied to 5, and '1.' lexes 1
    // and then fails on the lone '.'.
    if (c.isDigit()) {
        int j = m_i;
        while (j < m_s.size() && m_s[j].isDigit())
            ++j;
        bool isFloat = false;
        if (j + 1 < m_s.size() && m_s[j] == '.' && m_s[j + 1].isDigit()) {
            isFloat = true;
            ++j;
            while (j < m_s.size() && m_s[j].isDigit())
                ++j;
        }
        const QString num = m_s.mid(m_i, j - m_i);
        m_i = j;
        t.kind = Token::Number;
        // A fraction gives a double and a whole number a qint64, which arithmetic() uses to keep
        // integer results whole.
        t.value = isFloat ? QVariant(num.toDouble()) : QVariant(num.toLongLong());
        return t;
    }
    if (c == '\'') {
        QString text;
        int j = m_i + 1;
        for (;; ++j) {
            if (j >= m_s.size()) throw ExprSyntaxError(QStringLiteral("Text ohne schließendes '"), m_i);
            if (m_s[j] == '\'') {
                // Two quotes in a row stand for one quote inside the text: 'it''s' gives it's.
                if (j + 1 < m_s.size() && m_s[j + 1] == '\'') {
                    text += '\'';
                    ++j;
                    continue;
                }
                break;
            }
            text += m_s[j];
        }
        m_i = j + 1;
        t.kind = Token::String;
        t.value = text;
        return t;
    }
    if (c.isLetter() || c == '_') return name(m_i);
    // Two-character operators are tried first so that '<=' is not read as '<' followed by '='.
    static const QStringList twoChar{"<>", "<=", ">="};
    const QString two = m_s.mid(m_i, 2);
    t.kind = Token::Op;
    if (twoChar.contains(two)) {
        t.text = two;
        m_i += 2;
        return t;
    }
    if (QStringLiteral("+-*/=<>(),").contains(c)) {
        t.text = c;
        ++m_i;
        return t;
    }
    throw ExprSyntaxError(QStringLiteral("Unerwartetes Zeichen „%1“").arg(c), m_i);
}

// A name with dotted parts; a part may be written "in double quotes".
Token Lexer::name(int start)
{
    QString text;
    int j = start;
    for (;;) {
        if (j < m_s.size() && m_s[j] == '"') {
            const int close = m_s.indexOf('"', j + 1);
            if (close < 0) throw ExprSyntaxError(QStringLiteral("Name ohne schließendes \""), j);
            text += m_s.mid(j + 1, close - j - 1);
            j = close + 1;
        } else {
            while (j < m_s.size() && (m_s[j].isLetterOrNumber() || m_s[j] == '_'))
                text += m_s[j++];
        }
        // A dot continues the name only when a letter, '_' or '"' follows, so Orders."Unit price"
        // becomes the single name Orders.Unit price, while a.1 stops after a.
        if (j + 1 < m_s.size() && m_s[j] == '.' &&
            (m_s[j + 1].isLetter() || m_s[j + 1] == '_' || m_s[j + 1] == '"')) {
            text += '.';
            ++j;
            continue;
        }
        break;
    }
    m_i = j;
    Token t;
    t.kind = Token::Name;
    t.text = text;
    t.pos = start;
    return t;
}

// ---- tree ----

class Literal : public Expr
{
public:
    explicit Literal(QVariant v) : m_v(std::move(v)) {}
    QVariant eval(EvalContext&) const override { return m_v; }

private:
    QVariant m_v;
};

class Identifier : public Expr
{
public:
    explicit Identifier(QString name) : m_name(std::move(name)) {}
    // Resolving the name, TotalPages included, is left to the context.
    QVariant eval(EvalContext& c) const override { return c.identifier(m_name); }
    bool usesTotalPages() const override
    {
        // Only a bare TotalPages name marks an expression; parseTextTemplate collects this flag
        // into the template's totalPages.
        return m_name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0;
    }

private:
    QString m_name;
};

class Aggregate : public Expr
{
public:
    explicit Aggregate(int id) : m_id(id) {}
    // m_id indexes the AggregateDef list the parser filled, and the context supplies the current
    // value.
    QVariant eval(EvalContext& c) const override { return c.aggregate(m_id); }

private:
    int m_id;
};

QVariant arithmetic(const QString& op, const QVariant& a, const QVariant& b);
QVariant compare(const QString& op, const QVariant& a, const QVariant& b);

class Binary : public Expr
{
public:
    Binary(QString op, std::shared_ptr<Expr> a, std::shared_ptr<Expr> b)
        : m_op(std::move(op)), m_a(std::move(a)), m_b(std::move(b))
    {
    }
    QVariant eval(EvalContext& c) const override
    {
        // C++ && and || skip the right operand once the left one decides, so in 'a or b' the b is
        // not evaluated when a is true; the result is always a Bool.
        if (m_op == QLatin1String("and")) return valueToBool(m_a->eval(c)) && valueToBool(m_b->eval(c));
        if (m_op == QLatin1String("or")) return valueToBool(m_a->eval(c)) || valueToBool(m_b->eval(c));
        const QVariant a = m_a->eval(c), b = m_b->eval(c);
        // Besides these, the parser builds only the six comparison operators, and those go to
        // compare().
        if (QStringLiteral("+-*/").contains(m_op)) return arithmetic(m_op, a, b);
        return compare(m_op, a, b);
    }
    bool usesTotalPages() const override { return m_a->usesTotalPages() || m_b->usesTotalPages(); }

private:
    QString m_op;
    std::shared_ptr<Expr> m_a, m_b;
};

class Unary : public Expr
{
public:
    Unary(bool negate, std::shared_ptr<Expr> a) : m_negate(negate), m_a(std::move(a)) {}
    QVariant eval(EvalContext& c) const override
    {
        const QVariant v = m_a->eval(c);
        // m_negate false means logical not, which yields a Bool through valueToBool.
        if (!m_negate) return !valueToBool(v);
        // Negating null stays null, the same way arithmetic passes null through.
        if (v.isNull()) return v;
        if (v.typeId() == qMetaTypeId<Money>()) return QVariant::fromValue(Money() - v.value<Money>());
        // Integers stay integers, so -(3) gives qint64 -3, while text such as '2,5' is read as a
        // number and gives the double -2.5.
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) return -v.toLongLong();
        bool ok = false;
        const double d = valueToNumber(v, &ok);
        if (!ok) fail(QStringLiteral("„%1“ ist keine Zahl").arg(valueToText(v)));
        return -d;
    }
    bool usesTotalPages() const override { return m_a->usesTotalPages(); }

private:
    bool m_negate;
    std::shared_ptr<Expr> m_a;
};

class Call : public Expr
{
public:
    Call(QString name, QVector<std::shared_ptr<Expr>> args) : m_name(std::move(name)), m_args(std::move(args))
    {
    }
    QVariant eval(EvalContext& c) const override
    {
        // IIF is handled here, not in the context, so that only the chosen branch is evaluated:
        // iif(x = 0, 0, 1 / x) never divides by zero.
        if (m_name == QLatin1String("iif")) {
            if (m_args.size() != 3) fail(QStringLiteral("IIF braucht drei Argumente"));
            return valueToBool(m_args[0]->eval(c)) ? m_args[1]->eval(c) : m_args[2]->eval(c);
        }
        QVariantList values;
        values.reserve(m_args.size());
        // Every other call evaluates all its arguments first, in order, and then hands the values
        // to the context.
        for (const auto& a : m_args)
            values << a->eval(c);
        return c.function(m_name, values);
    }
    bool usesTotalPages() const override
    {
        for (const auto& a : m_args)
            if (a->usesTotalPages()) return true;
        return false;
    }

private:
    QString m_name; // lower case
    QVector<std::shared_ptr<Expr>> m_args;
};

// ---- parser ----

class Parser
{
public:
    Parser(const QString& text, QVector<AggregateDef>* aggregates) : m_lexer(text), m_aggregates(aggregates)
    {
        // Loads the first token so that every parse method starts with m_t as the current,
        // unconsumed token.
        advance();
    }
    std::shared_ptr<Expr> parseAll()
    {
        auto e = orExpr();
        // Tokens left over after a complete expression are an error.
        if (m_t.kind != Token::End) unexpected();
        return e;
    }

private:
    void advance() { m_t = m_lexer.next(); }
    bool isOp(const char* op) const { return m_t.kind == Token::Op && m_t.text == QLatin1String(op); }
    bool isWord(const char* w) const
    {
        return m_t.kind == Token::Name && m_t.text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    // Names the offending token by its text, or by its value for numbers and strings, at its
    // position.
    [[noreturn]] void unexpected() const
    {
        if (m_t.kind == Token::End)
            throw ExprSyntaxError(QStringLiteral("Ausdruck endet unerwartet"), m_t.pos);
        const QString what = m_t.kind == Token::Op     ? m_t.text
                             : m_t.kind == Token::Name ? m_t.text
                                                       : m_t.value.toString();
        throw ExprSyntaxError(QStringLiteral("Unerwartet: „%1“").arg(what), m_t.pos);
    }
    void expect(const char* op)
    {
        if (!isOp(op)) {
            if (m_t.kind == Token::End)
                throw ExprSyntaxError(QStringLiteral("„%1“ fehlt").arg(QLatin1String(op)), m_t.pos);
            unexpected();
        }
        advance();
    }
    // Precedence from loosest to tightest is or, and, not, one comparison, + and -, * and /, unary
    // minus, then primaries. Each level loops for left associativity, so 8 - 3 - 2 gives (8 - 3) -
    // 2 = 3.
    std::shared_ptr<Expr> orExpr()
    {
        auto e = andExpr();
        while (isWord("or")) {
            advance();
            e = std::make_shared<Binary>(QStringLiteral("or"), e, andExpr());
        }
        return e;
    }
    std::shared_ptr<Expr> andExpr()
    {
        auto e = notExpr();
        while (isWord("and")) {
            advance();
            e = std::make_shared<Binary>(QStringLiteral("and"), e, notExpr());
        }
        return e;
    }
    std::shared_ptr<Expr> notExpr()
    {
        // not binds looser than comparison: not a = b means not (a = b).
        if (isWord("not")) {
            advance();
            return std::make_shared<Unary>(false, notExpr());
        }
        auto e = additive();
        static const QStringList ops{"=", "<>", "<", "<=", ">", ">="};
        // This is an if, not a loop, so comparisons do not chain: in 'a < b < c' parsing stops at
        // the second '<' and parseAll reports it as unexpected.
        if (m_t.kind == Token::Op && ops.contains(m_t.text)) {
            const QString op = m_t.text;
            advance();
            e = std::make_shared<Binary>(op, e, additive());
        }
        return e;
    }
    std::shared_ptr<Expr> additive()
    {
        auto e = multiplicative();
        while (isOp("+") || isOp("-")) {
            const QString op = m_t.text;
            advance();
            e = std::make_shared<Binary>(op, e, multiplicative());
        }
        return e;
    }
    std::shared_ptr<Expr> multiplicative()
    {
        auto e = unary();
        while (isOp("*") || isOp("/")) {
            const QString op = m_t.text;
            advance();
            e = std::make_shared<Binary>(op, e, unary());
        }
        return e;
    }
    std::shared_ptr<Expr> unary()
    {
        // Unary minus binds tighter than * and /, so -2 * 3 is (-2) * 3, and repeating it allows -
        // -x.
        if (isOp("-")) {
            advance();
            return std::make_shared<Unary>(true, unary());
        }
        return primary();
    }
    std::shared_ptr<Expr> primary();
    std::shared_ptr<Expr> call(const QString& name, int pos);

    Lexer m_lexer;
    Token m_t;
    QVector<AggregateDef>* m_aggregates;
};

std::shared_ptr<Expr> Parser::primary()
{
    if (m_t.kind == Token::Number || m_t.kind == Token::String) {
        auto e = std::make_shared<Literal>(m_t.value);
        advance();
        return e;
    }
    if (isOp("(")) {
        advance();
        auto e = orExpr();
        expect(")");
        return e;
    }
    // The keywords and, or and not arrive as Name tokens and are rejected here as operands, so no
    // identifier can carry those names.
    if (m_t.kind != Token::Name || isWord("and") || isWord("or") || isWord("not")) unexpected();
    const Token name = m_t;
    advance();
    // A name directly followed by '(' is always a call, so true() is looked up as a function, not
    // read as the literal.
    if (isOp("(")) return call(name.text, name.pos);
    // true and false are literals in any letter case.
    if (name.text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return std::make_shared<Literal>(true);
    if (name.text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return std::make_shared<Literal>(false);
    return std::make_shared<Identifier>(name.text);
}

std::shared_ptr<Expr> Parser::call(const QString& name, int pos)
{
    advance(); // (
    QVector<std::shared_ptr<Expr>> args;
    if (!isOp(")")) {
        args << orExpr();
        while (isOp(",")) {
            advance();
            args << orExpr();
        }
    }
    expect(")");
    // Function names are lowered here, which is why callBuiltin compares against lower-case names.
    const QString lower = name.toLower();
    static const QStringList aggregates{"sum", "count", "min", "max", "avg"};
    // The list index is cast to AggregateDef::Kind, so this order must match that enum; Count is
    // index 1.
    const int kind = int(aggregates.indexOf(lower));
    if (kind < 0) return std::make_shared<Call>(lower, args);
    // A null aggregates pointer means aggregates are not allowed in this expression, and naming
    // one is a syntax error at the name's position.
    if (!m_aggregates) throw ExprSyntaxError(QStringLiteral("%1 ist hier nicht erlaubt").arg(name), pos);
    // Count must have no argument and the other four at least one, so Count(x) and Sum() both fail
    // here; the next check rejects a second argument.
    if ((kind == AggregateDef::Count) != args.isEmpty())
        throw ExprSyntaxError(kind == AggregateDef::Count
                                  ? QStringLiteral("Count() hat keine Argumente")
                                  : QStringLiteral("%1 braucht ein Argument").arg(name),
                              pos);
    if (args.size() > 1) throw ExprSyntaxError(QStringLiteral("%1 braucht ein Argument").arg(name), pos);
    AggregateDef def;
    def.kind = AggregateDef::Kind(kind);
    if (!args.isEmpty()) def.argument = args[0];
    // Each occurrence appends its own definition, so even a repeated Sum(x) gets a separate entry
    // and index.
    m_aggregates->append(def);
    return std::make_shared<Aggregate>(int(m_aggregates->size() - 1));
}

QVariant arithmetic(const QString& op, const QVariant& a, const QVariant& b)
{
    // '+' concatenates when either side is text or the left side is a date, with nulls as empty
    // text: 'No. ' + 5 gives 'No. 5'.
    if (op == QLatin1String("+") && (isText(a) || isText(b) || a.typeId() == QMetaType::QDate))
        return valueToText(a) + valueToText(b);
    // Otherwise a null on either side makes the whole result null.
    if (a.isNull() || b.isNull()) return {};
    const int money = qMetaTypeId<Money>();
    // Money plus or minus Money stays Money; any other mix involving Money drops to double below.
    if (a.typeId() == money && b.typeId() == money && (op == QLatin1String("+") || op == QLatin1String("-")))
        return QVariant::fromValue(op == QLatin1String("+") ? a.value<Money>() + b.value<Money>()
                                                            : a.value<Money>() - b.value<Money>());
    bool okA = false, okB = false;
    const double x = valueToNumber(a, &okA), y = valueToNumber(b, &okB);
    if (!okA || !okB)
        fail(QStringLiteral("„%1“ %2 „%3“ lässt sich nicht rechnen").arg(valueToText(a), op, valueToText(b)));
    // A result is returned as qint64 only when both operands are whole and neither is Money or
    // Double: 7 * 3 gives qint64 21, 7.0 * 3 gives double 21.0, and text '3' - 1 gives qint64 2.
    const bool integers = a.typeId() != money && b.typeId() != money && x == std::trunc(x) &&
                          y == std::trunc(y) && a.typeId() != QMetaType::Double &&
                          b.typeId() != QMetaType::Double;
    // Division always yields a double: 7 / 2 gives 3.5.
    if (op == QLatin1String("/")) {
        if (y == 0) fail(QStringLiteral("Division durch null"));
        return x / y;
    }
    const double r = op == QLatin1String("+") ? x + y : op == QLatin1String("-") ? x - y : x * y;
    if (integers) return qint64(r);
    return r;
}

// Nulls equal each other and sort first; numbers compare as numbers, dates as
// dates, everything else as text.
int order(const QVariant& a, const QVariant& b)
{
    // Null sorts before everything else: null against 5 gives 0 - 1 = -1.
    if (a.isNull() || b.isNull()) return int(!a.isNull()) - int(!b.isNull());
    // Bool joins the numeric case, so true compares as 1.
    if ((isNumeric(a) || a.typeId() == QMetaType::Bool) && (isNumeric(b) || b.typeId() == QMetaType::Bool)) {
        const double x = valueToNumber(a), y = valueToNumber(b);
        return x < y ? -1 : x > y ? 1 : 0;
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate)
        return a.toDate() < b.toDate() ? -1 : a.toDate() > b.toDate() ? 1 : 0;
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime)
        return a.toDateTime() < b.toDateTime() ? -1 : a.toDateTime() > b.toDateTime() ? 1 : 0;
    // Mixed kinds fall back to case-sensitive text, so 10 against '9' compares "10" with "9", and
    // 10 < '9' is true.
    const int c = QString::compare(valueToText(a), valueToText(b), Qt::CaseSensitive);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

QVariant compare(const QString& op, const QVariant& a, const QVariant& b)
{
    const int c = order(a, b);
    if (op == QLatin1String("=")) return c == 0;
    if (op == QLatin1String("<>")) return c != 0;
    if (op == QLatin1String("<")) return c < 0;
    if (op == QLatin1String("<=")) return c <= 0;
    if (op == QLatin1String(">")) return c > 0;
    return c >= 0;
}

QString formatFloat(const QString& pattern, double v)
{
    // Decimals are the characters after the first dot, and a comma anywhere turns grouping on:
    // '0.0' with 1234.56 gives 1234,6, and '#,##0.00' with 1234.5 gives 1.234,50.
    const int dot = int(pattern.indexOf('.'));
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    const bool groups = pattern.contains(',');
    QLocale german(QLocale::German, QLocale::Germany);
    if (!groups) german.setNumberOptions(QLocale::OmitGroupSeparator);
    return german.toString(v, 'f', decimals);
}

QDateTime toDateTime(const QVariant& v)
{
    // A date means its start of day, and text is tried as dd.MM.yyyy, then as ISO. Anything else
    // gives an invalid QDateTime, which the format functions turn into empty text.
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QString) {
        QDate d = QDate::fromString(v.toString(), QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid()) d = QDate::fromString(v.toString(), Qt::ISODate);
        if (d.isValid()) return d.startOfDay();
    }
    return {};
}

void needArgs(const QString& name, const QVariantList& args, int n)
{
    if (args.size() != n)
        fail(QStringLiteral("%1 braucht %2 Argument(e), nicht %3").arg(name).arg(n).arg(args.size()));
}

} // namespace

std::shared_ptr<Expr> parseExpression(const QString& text, QVector<AggregateDef>* aggregates)
{
    // Blank text is rejected before parsing, at position 0.
    if (text.trimmed().isEmpty()) throw ExprSyntaxError(QStringLiteral("Leerer Ausdruck"), 0);
    Parser p(text, aggregates);
    return p.parseAll();
}

TextTemplate parseTextTemplate(const QString& text, QVector<AggregateDef>* aggregates)
{
    TextTemplate t;
    int i = 0;
    while (i < text.size()) {
        const int open = int(text.indexOf('[', i));
        if (open < 0) {
            t.parts.append({text.mid(i), nullptr});
            break;
        }
        // Text before the bracket becomes a literal part; there is no escape for a literal '['.
        if (open > i) t.parts.append({text.mid(i, open - i), nullptr});
        // The closing bracket: the first ']' outside a quoted text.
        int j = open + 1;
        // Single quotes toggle quoting, so the ']' inside ['a]b'] does not close the insert; a
        // doubled quote toggles twice and leaves the state unchanged.
        bool quoted = false;
        for (; j < text.size(); ++j) {
            if (text[j] == '\'')
                quoted = !quoted;
            else if (text[j] == ']' && !quoted)
                break;
        }
        if (j >= text.size()) throw ExprSyntaxError(QStringLiteral("„[“ ohne schließendes „]“"), open);
        try {
            auto e = parseExpression(text.mid(open + 1, j - open - 1), aggregates);
            // One insert that uses TotalPages marks the whole template.
            t.totalPages = t.totalPages || e->usesTotalPages();
            t.parts.append({QString(), e});
        } catch (const ExprSyntaxError& e) {
            // Shifts the inner position into the whole text: in 'ab[1 +]' the inner error at 3
            // becomes 2 + 1 + 3 = 6, the index of ']'.
            throw ExprSyntaxError(e.message, open + 1 + e.position);
        }
        i = j + 1;
    }
    return t;
}

QString TextTemplate::evaluate(EvalContext& context) const
{
    QString out;
    for (const Part& p : parts)
        out += p.expr ? valueToText(p.expr->eval(context)) : p.literal;
    return out;
}

QString valueToText(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return {};
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("hh:mm"));
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // Whole doubles below 1e15 print without decimals, so 3.0 gives 3. Other doubles use the
        // German locale with 15 significant digits and no grouping, so 2.5 gives 2,5.
        if (d == std::trunc(d) && std::abs(d) < 1e15) return QString::number(qint64(d));
        QLocale german(QLocale::German, QLocale::Germany);
        german.setNumberOptions(QLocale::OmitGroupSeparator);
        return german.toString(d, 'g', 15);
    }
    default:
        if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().toString();
        return v.toString();
    }
}

double valueToNumber(const QVariant& v, bool* ok)
{
    if (ok) *ok = true;
    // Null reads as 0 and still counts as a number.
    if (v.isNull()) return 0;
    if (v.typeId() == qMetaTypeId<Money>()) return v.value<Money>().toDouble();
    if (v.typeId() == QMetaType::QString) {
        QString s = v.toString().trimmed();
        bool good = false;
        double d = s.toDouble(&good);
        // The C locale is tried first, so '1.234' reads as 1.234; only when that fails is German
        // tried, so '1,5' reads as 1.5.
        if (!good) d = QLocale(QLocale::German, QLocale::Germany).toDouble(s, &good);
        if (ok) *ok = good;
        return good ? d : 0;
    }
    bool good = false;
    const double d = v.toDouble(&good);
    if (ok) *ok = good;
    return d;
}

bool valueToBool(const QVariant& v)
{
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    if (isNumeric(v)) return valueToNumber(v) != 0;
    const QString s = valueToText(v).trimmed().toLower();
    // Text is false only when it is empty, 'false' or '0' after trimming, in any letter case; 'no'
    // is true.
    return !(s.isEmpty() || s == QLatin1String("false") || s == QLatin1String("0"));
}

QString utf8Decode(const QVariant& value)
{
    QByteArray bytes;
    if (value.typeId() == QMetaType::QByteArray) {
        bytes = value.toByteArray();
    } else {
        const QString s = valueToText(value);
        for (QChar c : s)
            if (c.unicode() > 0xFF) return s; // not 8-bit text: already decoded
        // Each character of 8-bit text is taken back as one byte, so the pair U+00C3 U+00A4
        // becomes bytes C3 A4 and decodes to ä.
        bytes = s.toLatin1();
    }
    // A stateless decoder carries no partial sequence between calls, so hasError reflects only
    // these bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString out = decoder.decode(bytes);
    // Invalid UTF-8 gives the fixed text FEHLER instead of a partly decoded result.
    if (decoder.hasError()) return QStringLiteral("FEHLER");
    return out;
}

QString totalPagesMarker()
{
    // Document::pageTexts swaps this marker for the page total in items flagged totalPages.
    return QStringLiteral("\x01TotalPages\x01");
}

// Returns false and leaves result untouched for an unknown name. n must be lower case, as Call
// stores it. Each branch checks the argument count first, and needArgs throws before any result is
// written.
bool callBuiltin(const QString& n, const QVariantList& a, QVariant* result)
{
    const QVariant first = a.value(0);
    // first is read through value(0), which yields an empty QVariant when there are no arguments.
    // coalesce returns its second argument only when the first is null.
    if (n == QLatin1String("upper"))
        needArgs(n, a, 1), *result = valueToText(first).toUpper();
    else if (n == QLatin1String("lower"))
        needArgs(n, a, 1), *result = valueToText(first).toLower();
    else if (n == QLatin1String("trim"))
        needArgs(n, a, 1), *result = valueToText(first).trimmed();
    else if (n == QLatin1String("length"))
        needArgs(n, a, 1), *result = qint64(valueToText(first).size());
    else if (n == QLatin1String("isnull"))
        needArgs(n, a, 1), *result = first.isNull() || !first.isValid();
    else if (n == QLatin1String("coalesce"))
        needArgs(n, a, 2), *result = first.isNull() ? a[1] : first;
    else if (n == QLatin1String("str"))
        needArgs(n, a, 1), *result = valueToText(first);
    else if (n == QLatin1String("utf8decode"))
        needArgs(n, a, 1), *result = utf8Decode(first);
    else if (n == QLatin1String("date"))
        needArgs(n, a, 0), *result = Clock::today();
    else if (n == QLatin1String("now"))
        needArgs(n, a, 0), *result = Clock::now();
    else if (n == QLatin1String("copy")) {
        // copy(text, start, count) counts start from 1 and clamps it at 1: copy('Hello', 2, 3)
        // gives ell.
        needArgs(n, a, 3);
        *result = valueToText(first).mid(qMax(0, int(valueToNumber(a[1])) - 1), int(valueToNumber(a[2])));
    } else if (n == QLatin1String("formatdate")) {
        needArgs(n, a, 1);
        const QDateTime d = toDateTime(first);
        *result = d.isValid() ? d.date().toString(QStringLiteral("dd.MM.yyyy")) : QString();
    } else if (n == QLatin1String("formatdatetime")) {
        // The format comes first and the value second, and the format uses Qt date-time syntax.
        needArgs(n, a, 2);
        const QDateTime d = toDateTime(a[1]);
        *result = d.isValid() ? d.toString(valueToText(first)) : QString();
    } else if (n == QLatin1String("formatmoney")) {
        // Null gives empty text, and a number that is not Money goes through Money::fromDouble
        // first.
        needArgs(n, a, 1);
        *result = first.isNull() ? QString()
                  : first.typeId() == qMetaTypeId<Money>()
                      ? first.value<Money>().toString(true)
                      : Money::fromDouble(valueToNumber(first)).toString(true);
    } else if (n == QLatin1String("formatfloat")) {
        // Arguments are the pattern, then the value; a null value gives empty text.
        needArgs(n, a, 2);
        *result = a[1].isNull() ? QString() : formatFloat(valueToText(first), valueToNumber(a[1]));
    } else {
        return false;
    }
    return true;
}

} // namespace report
