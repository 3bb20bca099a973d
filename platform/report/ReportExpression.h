#pragma once

#include <QString>
#include <QVariant>
#include <QVector>
#include <memory>
#include <stdexcept>

// The expressions inside [...] of a template: parsed once into a small tree,
// evaluated per row against an EvalContext.
namespace report {

// A syntax error; position is the character offset in the expression text.
struct ExprSyntaxError : std::runtime_error
{
    ExprSyntaxError(const QString& message, int position);
    QString message;
    int position = 0;
};

// What an expression sees while it is evaluated. Errors (unknown field,
// unknown function) are thrown as std::runtime_error with a German message.
class EvalContext
{
public:
    virtual ~EvalContext() = default;
    // name: "Dataset.FIELD", "Category.Name" or "Name" as written.
    virtual QVariant identifier(const QString& name) = 0;
    // A function the engine does not know itself (the program's ones).
    virtual QVariant function(const QString& name, const QVariantList& args) = 0;
    // Sum/Count/Min/Max/Avg: the value the layout has gathered for the node
    // with this id over the enclosing group (or the report).
    virtual QVariant aggregate(int id) = 0;
};

class Expr;

// An aggregate call inside a template; the layout gathers its value row by row.
struct AggregateDef
{
    enum Kind
    {
        Sum,
        Count,
        Min,
        Max,
        Avg
    };
    Kind kind = Sum;
    std::shared_ptr<Expr> argument; // null for Count()
};

class Expr
{
public:
    virtual ~Expr() = default;
    virtual QVariant eval(EvalContext& context) const = 0;
    // Whether the value depends on TotalPages (resolved when painting).
    virtual bool usesTotalPages() const { return false; }
};

// Parses one expression (the text between brackets). Aggregate calls are
// appended to aggregates; their id is their index there. Throws ExprSyntaxError.
std::shared_ptr<Expr> parseExpression(const QString& text, QVector<AggregateDef>* aggregates = nullptr);

// A text with [expression] parts; everything outside brackets is literal.
struct TextTemplate
{
    struct Part
    {
        QString literal;
        std::shared_ptr<Expr> expr; // null for a literal part
    };
    QVector<Part> parts;
    bool totalPages = false; // some part uses TotalPages

    bool isEmpty() const { return parts.isEmpty(); }
    // Exactly one expression and no literal text around it.
    bool isSingleExpression() const { return parts.size() == 1 && parts[0].expr; }
    QString evaluate(EvalContext& context) const;
};

// Throws ExprSyntaxError (position within text).
TextTemplate parseTextTemplate(const QString& text, QVector<AggregateDef>* aggregates = nullptr);

// Value helpers shared by the engine: how a value becomes text, a number, a truth.
QString valueToText(const QVariant& value);
double valueToNumber(const QVariant& value, bool* ok = nullptr);
bool valueToBool(const QVariant& value);
// The text the built-in UTF8Decode gives: bytes (or a text's Latin-1 bytes
// when it holds no character above U+00FF) read as UTF-8; "FEHLER" when invalid.
QString utf8Decode(const QVariant& value);

// The engine's own functions (name in lower case). False when name is none of
// them; throws std::runtime_error (German) on wrong arguments.
bool callBuiltin(const QString& lowerName, const QVariantList& args, QVariant* result);

// Sentinel a TotalPages reference evaluates to while laying out; replaced when painting.
QString totalPagesMarker();

} // namespace report
