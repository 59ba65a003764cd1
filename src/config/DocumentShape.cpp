#include "config/DocumentShape.h"

#include <QHash>
#include <QScopeGuard>
#include <QStringDecoder>
#include <deque>
#include <vector>

namespace config {
namespace {

// A character as the reader's lexer sees it: Raw when it can be markup.
// Text put back by an entity reference is partly plain letters (see unit()).
constexpr int End = -1;
constexpr int Raw = 0x10000;

constexpr int raw(char16_t c) { return c | Raw; }

enum class Source {
    Document,
    Content,   // an entity's text inside content: all markup
    Attribute, // an entity's text inside an attribute value: only references are markup
    Parameter, // a parameter entity's text inside the document type: all markup
};

struct Entity
{
    QString name;
    QString value;
    bool external = false; // or unparsed: never expanded
    bool open = false;     // being expanded now: the reader refuses a reference to it
};

struct Stop
{
    ShapeFault fault;
};

bool isSpace(int unit)
{
    const int c = unit & 0xffff;
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// What ends a name for the reader's lexer (a reference's or an attribute's).
bool endsName(int unit)
{
    switch (unit & 0xffff) {
    case ' ': case '\t': case '\n': case '\r':
    case '&': case '#': case '\'': case '"': case '<': case '>': case '[': case ']':
    case '=': case '%': case '/': case ';': case '?': case '!': case '^': case '|':
    case ',': case '(': case ')': case '+': case '*':
        return true;
    default:
        return false;
    }
}

bool isPredefined(QStringView name)
{
    return name == u"lt" || name == u"gt" || name == u"amp" || name == u"apos" || name == u"quot";
}

// The text as the reader decodes it: a byte-order mark or the first
// character's pattern, else UTF-8, or Latin-1 when the declaration says so.
QString decodeText(const QByteArray &source)
{
    std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(source, u'<');
    if (!encoding) {
        encoding = QStringConverter::Utf8;
        if (source.startsWith("<?xml")) {
            const QByteArray declaration = source.left(source.indexOf("?>"));
            const qsizetype at = declaration.indexOf("encoding");
            if (at >= 0) {
                const qsizetype open = declaration.indexOf('=', at);
                qsizetype start = open + 1;
                while (start < declaration.size() && (declaration[start] == ' ' || declaration[start] == '\t'))
                    ++start;
                if (open >= 0 && start < declaration.size()) {
                    const char quote = declaration[start];
                    const qsizetype close = declaration.indexOf(quote, start + 1);
                    if (close > start) {
                        const QByteArray name = declaration.mid(start + 1, close - start - 1);
                        if (QStringConverter::encodingForName(name.constData()) == QStringConverter::Latin1)
                            encoding = QStringConverter::Latin1;
                    }
                }
            }
        }
    }
    QStringDecoder decoder(*encoding);
    return decoder(source);
}

class Scanner
{
public:
    Scanner(QStringView document, int expansionLimit)
        : m_expansionLimit(expansionLimit), m_allowance(qMax(MinExpansionAllowance, document.size()))
    {
        m_frames.push_back({document, 0, Source::Document, nullptr});
    }

    void run()
    {
        for (;;) {
            const int u = peek();
            if (u == End)
                return;
            if (u == raw('<'))
                markup();
            else if (u == raw('&'))
                reference(Source::Content);
            else
                skipText();
        }
    }

private:
    struct Frame
    {
        QStringView text;
        qsizetype pos;
        Source source;
        Entity *entity;
    };

    static int unit(Source source, char16_t c)
    {
        switch (source) {
        case Source::Document:
        case Source::Content:
        case Source::Parameter:
            return raw(c);
        case Source::Attribute:
            return c == '&' || c == ';' ? raw(c) : c;
        }
        return c;
    }

    [[noreturn]] void fail(const QString &reason) { throw Stop{{reason, m_line}}; }

    int peek(qsizetype ahead = 0) const
    {
        for (auto frame = m_frames.rbegin(); frame != m_frames.rend(); ++frame) {
            const qsizetype left = frame->text.size() - frame->pos;
            if (ahead < left)
                return unit(frame->source, frame->text[frame->pos + ahead].unicode());
            ahead -= left;
        }
        return End;
    }

    bool lookingAt(QStringView markup) const
    {
        for (qsizetype i = 0; i < markup.size(); ++i) {
            if (peek(i) != raw(markup[i].unicode()))
                return false;
        }
        return true;
    }

    // Moves on by `count` characters. An entity's frame closes once its text
    // is passed, unless `keepFinished` holds it for a reference just read at
    // its end: the reader finishes the referenced text before the entity.
    void advance(qsizetype count = 1, bool keepFinished = false)
    {
        while (count > 0) {
            closeFinishedEntities();
            Frame &top = m_frames.back();
            const qsizetype step = qMin(count, top.text.size() - top.pos);
            if (step <= 0)
                return; // the end of the document
            if (top.source == Source::Document)
                countLines(top.text, top.pos, top.pos + step);
            top.pos += step;
            count -= step;
        }
        if (!keepFinished)
            closeFinishedEntities();
    }

    // Lines as the reader counts them: CR LF, CR and LF each end one.
    void countLines(QStringView text, qsizetype from, qsizetype to)
    {
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = text[i].unicode();
            if (c == '\n' || (c == '\r' && (i + 1 >= text.size() || text[i + 1] != u'\n')))
                ++m_line;
        }
    }

    void closeFinishedEntities()
    {
        while (m_frames.size() > 1 && m_frames.back().pos >= m_frames.back().text.size()) {
            m_frames.back().entity->open = false;
            m_frames.pop_back();
            if (m_frames.size() == 1)
                m_referenceLength = 0; // the reader's limit holds per outermost reference
        }
    }

    // Text up to the next markup, in the current frame.
    void skipText()
    {
        const Frame &top = m_frames.back();
        qsizetype end = top.pos + 1;
        while (end < top.text.size()) {
            const char16_t c = top.text[end].unicode();
            if ((c == '<' || c == '&') && (unit(top.source, c) & Raw))
                break;
            ++end;
        }
        advance(end - top.pos);
    }

    void skipSpace()
    {
        while (isSpace(peek()))
            advance();
    }

    // Past `terminator` (raw), or to the end.
    void skipPast(QStringView terminator)
    {
        const int first = raw(terminator[0].unicode());
        for (;;) {
            const int u = peek();
            if (u == End)
                return;
            if (u == first && lookingAt(terminator)) {
                advance(terminator.size());
                return;
            }
            const Frame &top = m_frames.back();
            qsizetype end = top.pos + 1;
            while (end < top.text.size() && top.text[end] != terminator[0])
                ++end;
            advance(end - top.pos);
        }
    }

    void skipQuoted()
    {
        const int quote = peek();
        advance();
        for (int u = peek(); u != End && u != quote; u = peek())
            advance();
        advance();
    }

    // To the raw '>' that ends a declaration, passing over quoted text.
    void skipDeclaration()
    {
        for (;;) {
            const int u = peek();
            if (u == End)
                return;
            if (u == raw('>')) {
                advance();
                return;
            }
            if (u == raw('"') || u == raw('\''))
                skipQuoted();
            else
                advance();
        }
    }

    qsizetype skipName()
    {
        qsizetype length = 0;
        for (int u = peek(); u != End && !endsName(u); u = peek()) {
            const Frame &top = m_frames.back();
            qsizetype end = top.pos + 1;
            while (end < top.text.size() && !endsName(top.text[end].unicode()))
                ++end;
            length += end - top.pos;
            advance(end - top.pos);
        }
        return length;
    }

    QString readName()
    {
        QString name;
        for (int u = peek(); u != End && !endsName(u); u = peek()) {
            name += QChar(char16_t(u & 0xffff));
            advance();
        }
        return name;
    }

    void markup()
    {
        const int next = peek(1);
        if (next == raw('!')) {
            if (lookingAt(u"<!--")) {
                advance(4);
                skipPast(u"-->");
            } else if (lookingAt(u"<![CDATA[")) {
                advance(9);
                skipPast(u"]]>");
            } else if (lookingAt(u"<!DOCTYPE")) { // the reader takes one even inside content
                advance(9);
                documentType();
            } else {
                advance(); // nothing the reader accepts
            }
        } else if (next == raw('?')) {
            advance(2);
            skipPast(u"?>");
        } else if (next == raw('/')) {
            advance(2);
            skipDeclaration();
            if (m_depth > 0)
                --m_depth;
        } else {
            startTag();
        }
    }

    void enterElement(bool empty)
    {
        if (m_depth + 1 > MaxElementDepth)
            fail(QStringLiteral("Elements are nested more than %1 levels deep.").arg(MaxElementDepth));
        if (!empty)
            ++m_depth;
    }

    void startTag()
    {
        advance(); // '<'
        skipName();
        int attributes = 0;
        for (;;) {
            skipSpace();
            const int u = peek();
            if (u == End)
                return;
            if (u == raw('>')) {
                advance();
                enterElement(false);
                return;
            }
            if (u == raw('/') && peek(1) == raw('>')) {
                advance(2);
                enterElement(true);
                return;
            }
            if (skipName() == 0)
                return; // not well-formed: the reader stops here
            skipSpace();
            if (peek() != raw('='))
                return;
            advance();
            skipSpace();
            if (peek() != raw('"') && peek() != raw('\''))
                return;
            if (++attributes > MaxAttributesPerElement)
                fail(QStringLiteral("An element has more than %1 attributes.").arg(MaxAttributesPerElement));
            if (!attributeValue())
                return;
        }
    }

    // From the opening quote past the closing one; references expand as the
    // reader expands them there. False when the value does not end well.
    bool attributeValue()
    {
        const int quote = peek();
        advance();
        for (;;) {
            const int u = peek();
            if (u == End || u == raw('<'))
                return false;
            if (u == quote) {
                advance();
                return true;
            }
            if (u == raw('&')) {
                reference(Source::Attribute);
                continue;
            }
            const Frame &top = m_frames.back();
            qsizetype end = top.pos + 1;
            while (end < top.text.size()) {
                const int next = unit(top.source, top.text[end].unicode());
                if (next == quote || next == raw('&') || next == raw('<'))
                    break;
                ++end;
            }
            advance(end - top.pos);
        }
    }

    // At a raw '&' (or '%' inside the document type): a character reference,
    // a reference the reader expands (counted, then walked), or no reference.
    void reference(Source expandAs)
    {
        const bool parameter = expandAs == Source::Parameter;
        if (!parameter && peek(1) == raw('#')) {
            qsizetype length = 2;
            while (peek(length) != End && peek(length) != raw(';') && !endsName(peek(length)))
                ++length;
            advance(peek(length) == raw(';') ? length + 1 : length);
            return;
        }
        QString name;
        qsizetype length = 1;
        for (;; ++length) {
            const int u = peek(length);
            if (u == raw(';'))
                break;
            if (u == End || endsName(u)) {
                advance(); // not a reference: the reader stops here
                return;
            }
            name += QChar(char16_t(u & 0xffff));
        }
        advance(length + 1, true);
        const auto closeFinished = qScopeGuard([this] { closeFinishedEntities(); });
        if (name.isEmpty() || (!parameter && isPredefined(name)))
            return;
        Entity *entity = (parameter ? m_parameterEntities : m_generalEntities).value(name);
        // Undeclared or external: the reader stops there, or reports the
        // reference, which is refused after it.
        if (!entity || entity->external)
            return;
        if (entity->open)
            fail(QStringLiteral("Self-referencing entity detected."));

        m_referenceLength += entity->value.size() - entity->name.size() - 2;
        if (m_referenceLength > m_expansionLimit)
            fail(QStringLiteral("Entity expands to more characters than the entity expansion limit."));
        m_expanded += entity->value.size();
        if (m_expanded > m_allowance)
            fail(QStringLiteral("Entity references expand to more than %1 characters in all.").arg(m_allowance));
        if (entity->value.isEmpty()) {
            if (m_frames.size() == 1)
                m_referenceLength = 0;
            return;
        }
        entity->open = true;
        m_frames.push_back({entity->value, 0, expandAs, entity});
    }

    void documentType()
    {
        for (;;) {
            const int u = peek();
            if (u == End)
                return;
            if (u == raw('>')) {
                advance();
                return;
            }
            if (u == raw('[')) {
                advance();
                internalSubset();
            } else if (u == raw('"') || u == raw('\'')) {
                skipQuoted();
            } else {
                advance();
            }
        }
    }

    // Declarations up to the closing ']'. Parameter entity references put
    // their text here, which the reader parses as declarations in turn.
    void internalSubset()
    {
        for (;;) {
            const int u = peek();
            if (u == End)
                return;
            if (u == raw(']')) {
                advance();
                return;
            }
            if (u == raw('%')) {
                reference(Source::Parameter);
            } else if (lookingAt(u"<!--")) {
                advance(4);
                skipPast(u"-->");
            } else if (lookingAt(u"<?")) {
                advance(2);
                skipPast(u"?>");
            } else if (lookingAt(u"<!ENTITY")) {
                advance(8);
                entityDeclaration();
            } else if (lookingAt(u"<!ATTLIST")) {
                advance(9);
                attributeListDeclaration();
            } else if (lookingAt(u"<!")) {
                advance(2);
                skipDeclaration();
            } else {
                advance();
            }
        }
    }

    void entityDeclaration()
    {
        skipSpace();
        bool parameter = false;
        if (peek() == raw('%') && isSpace(peek(1))) {
            parameter = true;
            advance();
            skipSpace();
        }
        Entity entity;
        entity.name = readName();
        skipSpace();
        if (peek() == raw('"') || peek() == raw('\''))
            entity.value = entityValue();
        else
            entity.external = true;
        skipDeclaration();
        // The first declaration of a name holds.
        QHash<QString, Entity *> &table = parameter ? m_parameterEntities : m_generalEntities;
        if (!entity.name.isEmpty() && !table.contains(entity.name)) {
            m_entities.push_back(std::move(entity));
            table.insert(m_entities.back().name, &m_entities.back());
        }
    }

    // The replacement text as the reader keeps it: character references
    // resolved, entity references left as written.
    QString entityValue()
    {
        const int quote = peek();
        advance();
        QString value;
        for (;;) {
            const int u = peek();
            if (u == End)
                return value;
            if (u == quote) {
                advance();
                return value;
            }
            if (u == raw('&') && peek(1) == raw('#')) {
                advance(2);
                const bool hex = peek() == raw('x');
                if (hex)
                    advance();
                QString digits;
                for (int d = peek(); d != End && d != raw(';') && !endsName(d); d = peek()) {
                    digits += QChar(char16_t(d & 0xffff));
                    advance();
                }
                if (peek() == raw(';'))
                    advance();
                bool ok = false;
                const uint code = digits.toUInt(&ok, hex ? 16 : 10);
                if (ok && code > 0 && code <= QChar::LastValidCodePoint) {
                    const char32_t ucs4 = code;
                    value += QString::fromUcs4(&ucs4, 1);
                }
                continue;
            }
            const Frame &top = m_frames.back();
            qsizetype end = top.pos + 1;
            while (end < top.text.size()) {
                const int next = unit(top.source, top.text[end].unicode());
                if (next == quote || next == raw('&'))
                    break;
                ++end;
            }
            value += top.text.sliced(top.pos, end - top.pos);
            advance(end - top.pos);
        }
    }

    // Each attribute declared is looked through at every element.
    void attributeListDeclaration()
    {
        const auto declared = [this] {
            if (++m_attributeDeclarations > MaxAttributeDeclarations)
                fail(QStringLiteral("The document type declares more than %1 attributes.")
                         .arg(MaxAttributeDeclarations));
        };
        for (;;) {
            const int u = peek();
            if (u == End)
                return;
            if (u == raw('>')) {
                advance();
                return;
            }
            if (u == raw('"') || u == raw('\'')) { // a default value, expanded now
                declared();
                if (!attributeValue())
                    return;
            } else if (lookingAt(u"#REQUIRED") || lookingAt(u"#IMPLIED")) {
                declared();
                advance();
            } else {
                advance();
            }
        }
    }

    const int m_expansionLimit;
    const qsizetype m_allowance;
    std::vector<Frame> m_frames;
    std::deque<Entity> m_entities; // stable addresses for the tables and the frames
    QHash<QString, Entity *> m_generalEntities;
    QHash<QString, Entity *> m_parameterEntities;
    qint64 m_line = 1;
    int m_depth = 0;
    int m_attributeDeclarations = 0;
    qsizetype m_referenceLength = 0; // what the reader adds up within one outermost reference
    qsizetype m_expanded = 0;
};

} // namespace

std::optional<ShapeFault> findShapeFault(const QByteArray &source, int entityExpansionLimit)
{
    const QString text = decodeText(source);
    Scanner scanner(text, entityExpansionLimit);
    try {
        scanner.run();
    } catch (const Stop &stop) {
        return stop.fault;
    }
    return std::nullopt;
}

QString decodeDocument(const QByteArray &source)
{
    return decodeText(source);
}

} // namespace config
