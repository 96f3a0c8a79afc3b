/*
 * Splits SQL text into tokens whose texts, put back together, give the text again. Lexer::next
 * reads one lexeme at a time and keeps track of a construct left open at the end (block comment,
 * literal, quoted name, q'…' literal), so the next text can continue it. tokenize copies each
 * lexeme into a Token with its offset. The remaining helpers walk token lists (skipping blanks and
 * comments, matching parentheses, joining) and quote or unquote names and literals by Oracle's
 * rules.
 */
#include "sql/SqlTokenizer.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace bm::sql {

namespace {

// Bytes at or above 0x80 count as letters, so a UTF-8 character inside a name stays part of its
// word.
bool wordStart(unsigned char c) {
    return std::isalpha(c) || c == '_' || c >= 0x80;
}
bool wordChar(unsigned char c) {
    return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

} // namespace

namespace {

// The end of a quoted text whose opening quote is before from; closed tells whether its closing
// quote was found. A doubled quote stands for one.
std::size_t quotedEnd(std::string_view sql, std::size_t from, char quote, bool &closed) {
    for (std::size_t j = from; j < sql.size(); ++j) {
        if (sql[j] != quote)
            continue;
        // A doubled quote is text, not the end: in 'it''s' the scan steps over the pair and stops
        // at the last quote.
        if (j + 1 < sql.size() && sql[j + 1] == quote) {
            ++j;
            continue;
        }
        closed = true;
        return j + 1;
    }
    closed = false;
    return sql.size();
}

// The closing delimiter of Oracle's alternative quoting q'<open>…<close>'.
char closingDelimiter(char open) {
    switch (open) {
    case '[':
        return ']';
    case '{':
        return '}';
    case '<':
        return '>';
    case '(':
        return ')';
    default:
        return open;
    }
}

// The end of an alternative quote's text from from on: past the closing delimiter and quote,
// or the end of the text when it is not closed there.
std::size_t alternativeQuoteEnd(std::string_view sql, std::size_t from, char close, bool &closed) {
    // Only the delimiter directly followed by a quote closes the text: in q'[a]b]' the first "]"
    // is followed by "b" and is passed over.
    for (std::size_t j = from; j + 1 < sql.size(); ++j)
        if (sql[j] == close && sql[j + 1] == '\'') {
            closed = true;
            return j + 2;
        }
    closed = false;
    return sql.size();
}

// The opening of a literal in alternative quoting (q'[…]', Q'{…}', nq'<…>') at i: the length
// up to and including the opening delimiter, whose closing partner is given, or 0 when none
// starts there.
std::size_t alternativeQuoteOpening(std::string_view sql, std::size_t i, char &close) {
    std::size_t q = i;
    if (q < sql.size() && (sql[q] == 'n' || sql[q] == 'N'))
        ++q;
    // A character must follow q' to open the literal. A blank or a quote there means no
    // alternative quote, so "q' x'" is read as the word q and then an ordinary literal.
    if (q + 2 >= sql.size() || (sql[q] != 'q' && sql[q] != 'Q') || sql[q + 1] != '\'')
        return 0;
    const char open = sql[q + 2];
    if (std::isspace(static_cast<unsigned char>(open)) || open == '\'')
        return 0;
    close = closingDelimiter(open);
    // Gives the length from i: "q'[" gives 3 and "nq'<" gives 4.
    return q + 3 - i;
}

std::size_t commentEnd(std::string_view sql, std::size_t from, bool &closed) {
    const std::size_t end = sql.find("*/", from);
    closed = end != std::string_view::npos;
    return closed ? end + 2 : sql.size();
}

} // namespace

bool Lexer::next(Lexeme &lexeme) {
    const std::string_view sql = sql_;
    const std::size_t n = sql.size();
    std::size_t i = at_;
    if (i >= n)
        return false;
    auto take = [&](TokenKind kind, std::size_t end) {
        lexeme = {kind, i, end - i};
        at_ = end;
        return true;
    };
    bool closed = true;
    // The rest of a construct that an earlier text left open.
    const LexState open = state_;
    // The state is reset before each token and set again only by a construct that runs unclosed to
    // the end, so state() reflects just the last token.
    state_ = LexState::Normal;
    switch (open) {
    case LexState::BlockComment: {
        const std::size_t end = commentEnd(sql, i, closed);
        state_ = closed ? LexState::Normal : LexState::BlockComment;
        return take(TokenKind::Comment, end);
    }
    case LexState::String:
    case LexState::QuotedName: {
        const bool string = open == LexState::String;
        const std::size_t end = quotedEnd(sql, i, string ? '\'' : '"', closed);
        state_ = closed ? LexState::Normal : open;
        return take(string ? TokenKind::String : TokenKind::QuotedName, end);
    }
    case LexState::AlternativeQuote: {
        const std::size_t end = alternativeQuoteEnd(sql, i, quoteClose_, closed);
        state_ = closed ? LexState::Normal : open;
        return take(TokenKind::String, end);
    }
    case LexState::Normal:
        break;
    }
    const auto c = static_cast<unsigned char>(sql[i]);
    if (std::isspace(c)) {
        std::size_t j = i;
        while (j < n && std::isspace(static_cast<unsigned char>(sql[j])))
            ++j;
        return take(TokenKind::Space, j);
    }
    if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
        // The newline is not part of the comment; it begins the following Space token.
        const std::size_t end = sql.find('\n', i);
        return take(TokenKind::Comment, end == std::string_view::npos ? n : end);
    }
    if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
        const std::size_t end = commentEnd(sql, i + 2, closed);
        state_ = closed ? LexState::Normal : LexState::BlockComment;
        return take(TokenKind::Comment, end);
    }
    if (c == '\'' || c == '"') {
        // An unclosed literal runs to the end of the text.
        const std::size_t end = quotedEnd(sql, i + 1, static_cast<char>(c), closed);
        if (!closed)
            state_ = c == '\'' ? LexState::String : LexState::QuotedName;
        return take(c == '\'' ? TokenKind::String : TokenKind::QuotedName, end);
    }
    // One that is never closed runs to the end of the text.
    if (char close = 0; (c == 'q' || c == 'Q' || c == 'n' || c == 'N'))
        if (const std::size_t opening = alternativeQuoteOpening(sql, i, close)) {
            const std::size_t end = alternativeQuoteEnd(sql, i + opening, close, closed);
            if (!closed) {
                state_ = LexState::AlternativeQuote;
                quoteClose_ = close;
            }
            return take(TokenKind::String, end);
        }
    // Alternative quotes are tried above first, so q'[…]' never reaches this point as the word q.
    if (wordStart(c)) {
        std::size_t j = i + 1;
        while (j < n && wordChar(static_cast<unsigned char>(sql[j])))
            ++j;
        return take(TokenKind::Word, j);
    }
    // Digits and dots in any mix make one number ("1.2.3" too), and ".5" starts one. An E joins
    // only when a digit follows its optional sign: "1.5E-3" is one token, while "1e" is the number
    // 1 and then the word e.
    if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(sql[i + 1]))) {
        std::size_t j = i;
        while (j < n && (std::isdigit(static_cast<unsigned char>(sql[j])) || sql[j] == '.'))
            ++j;
        if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
            std::size_t k = j + 1;
            if (k < n && (sql[k] == '+' || sql[k] == '-'))
                ++k;
            if (k < n && std::isdigit(static_cast<unsigned char>(sql[k]))) {
                j = k;
                while (j < n && std::isdigit(static_cast<unsigned char>(sql[j])))
                    ++j;
            }
        }
        return take(TokenKind::Number, j);
    }
    // Two-character operators are matched first; any other character is an operator on its own,
    // such as the ":" before a bind name.
    static const char *const pairs[] = {"||", "<>", "!=", "<=", ">=", "==", "^="};
    for (const char *pair : pairs)
        if (sql.substr(i, 2) == pair)
            return take(TokenKind::Operator, i + 2);
    return take(TokenKind::Operator, i + 1);
}

std::vector<Token> tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    Lexer lexer(sql);
    for (Lexeme l; lexer.next(l);)
        tokens.push_back({l.kind, std::string(sql.substr(l.offset, l.length)), l.offset});
    return tokens;
}

std::size_t significantFrom(const std::vector<Token> &tokens, std::size_t i) {
    while (i < tokens.size() && tokens[i].isTrivia())
        ++i;
    // The min keeps an i that was already past the end from being returned as it is.
    return std::min(i, tokens.size());
}

std::size_t significantBefore(const std::vector<Token> &tokens, std::size_t i) {
    for (i = std::min(i, tokens.size()); i > 0; --i)
        if (!tokens[i - 1].isTrivia())
            return i - 1;
    return tokens.size();
}

std::size_t closingParenthesis(const std::vector<Token> &tokens, std::size_t open) {
    int depth = 0;
    // Counting starts at open itself: "( a ( b ) )" reaches depth 2 and returns the last ")" when
    // the depth falls back to 0, and unbalanced input gives tokens.size().
    for (std::size_t i = open; i < tokens.size(); ++i) {
        if (tokens[i].isOp("("))
            ++depth;
        else if (tokens[i].isOp(")") && --depth == 0)
            return i;
    }
    return tokens.size();
}

std::string joinTokens(const std::vector<Token> &tokens, std::size_t from, std::size_t to) {
    std::string text;
    // to defaults to npos, so by default every token from from on is joined.
    for (std::size_t i = from; i < tokens.size() && i < to; ++i)
        text += tokens[i].text;
    return text;
}

std::string upperAscii(std::string_view text) {
    std::string upper(text);
    for (char &c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return upper;
}

namespace {

// The text between two quote characters, the quote character doubled inside.
std::string enquote(std::string_view text, char quote) {
    std::string quoted(1, quote);
    for (char c : text) {
        if (c == quote)
            quoted += quote;
        quoted += c;
    }
    return quoted + quote;
}

} // namespace

std::string quoteName(std::string_view name) {
    return enquote(name, '"');
}

std::string sqlName(std::string_view name) {
    // An empty name is never plain, so it is quoted as a pair of quotes. "EMP_1" stays as it is,
    // while "emp" and "1X" are quoted.
    bool plain = !name.empty() && name[0] >= 'A' && name[0] <= 'Z';
    for (const char c : name)
        plain = plain && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '$' || c == '#');
    return plain ? std::string(name) : quoteName(name);
}

std::string quoteString(std::string_view text) {
    return enquote(text, '\'');
}

bool isAlternativeQuote(const Token &token) {
    const std::string_view text = token.text;
    const std::size_t q = !text.empty() && (text[0] == 'n' || text[0] == 'N') ? 1 : 0;
    return token.kind == TokenKind::String && text.size() > q + 1 &&
           (text[q] == 'q' || text[q] == 'Q') && text[q + 1] == '\'';
}

std::string unquote(const Token &token) {
    if (token.kind != TokenKind::String && token.kind != TokenKind::QuotedName)
        return token.text;
    if (isAlternativeQuote(token)) {
        // q'<d>…<d>': the text between the delimiters, as it stands.
        const std::size_t q = token.text[0] == 'n' || token.text[0] == 'N' ? 1 : 0;
        const std::size_t start = q + 3;
        return token.text.size() >= start + 2
                   ? token.text.substr(start, token.text.size() - start - 2)
                   : std::string();
    }
    std::string out;
    const char quote = token.text[0];
    // Drops the first and last character and keeps one of each doubled quote, so 'it''s' gives
    // it's.
    for (std::size_t i = 1; i + 1 < token.text.size(); ++i) {
        out += token.text[i];
        if (token.text[i] == quote && token.text[i + 1] == quote)
            ++i;
    }
    return out;
}

std::string storedName(const Token &token) {
    return token.kind == TokenKind::QuotedName ? unquote(token) : upperAscii(token.text);
}

bool covers(const std::vector<Token> &tokens, std::string_view sql) {
    std::size_t at = 0;
    for (const Token &token : tokens) {
        // Each token must begin where the previous one ended and match the text there; an empty
        // list covers only an empty text.
        if (token.offset != at || sql.compare(at, token.text.size(), token.text) != 0)
            return false;
        at += token.text.size();
    }
    return at == sql.size();
}

bool startsWithWord(const std::vector<Token> &tokens, std::string_view word) {
    for (const Token &t : tokens)
        if (!t.isTrivia())
            return t.is(word);
    return false;
}

} // namespace bm::sql
