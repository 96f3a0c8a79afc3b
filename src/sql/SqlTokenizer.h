#pragma once

// A small SQL tokenizer that knows string literals, quoted identifiers and both comment forms, so
// that the dialect rewriting never touches text inside them.

#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

namespace bm::sql {

enum class TokenKind {
    Word,       // identifier or keyword, may hold # and $
    QuotedName, // "name"
    String,     // 'text'
    Number,
    Operator, // punctuation and operators, "||" as one token
    Space,    // white space
    Comment,  // -- … or /* … */
};

struct Token {
    TokenKind kind;
    std::string text;
    std::size_t offset = 0; // where the token starts in the text it was read from

    // A Word equal to word, ignoring case. Inline, so that a literal's length is known when
    // the program is built: the dialect asks this of every token many times over.
    bool is(std::string_view word) const {
        // The first letters are compared before the library is called: most words differ there.
        return kind == TokenKind::Word && text.size() == word.size() &&
               (word.empty() || (text[0] | 0x20) == (word[0] | 0x20)) &&
               strncasecmp(text.data(), word.data(), word.size()) == 0;
    }
    bool isOp(std::string_view op) const { return kind == TokenKind::Operator && text == op; }
    bool isTrivia() const { return kind == TokenKind::Space || kind == TokenKind::Comment; }
};

// A token as a place in the text: no copy is made, so a script of any size is read in one pass.
struct Lexeme {
    TokenKind kind;
    std::size_t offset;
    std::size_t length;
};

// Where a text stops when it stops inside a construct that goes on in the text after it (the
// next line of an editor, say): inside a block comment, a string literal, a quoted name or a
// literal in alternative quoting (q'[…]').
enum class LexState { Normal, BlockComment, String, QuotedName, AlternativeQuote };

// Reads the tokens of a text one by one, from a position outside literals and comments, or from
// the start of a text that continues a construct left open (start).
class Lexer {
public:
    explicit Lexer(std::string_view sql, std::size_t from = 0, LexState start = LexState::Normal)
        : sql_(sql), at_(from), state_(start) {}
    // The next token; false at the end of the text.
    bool next(Lexeme &lexeme);
    std::size_t position() const { return at_; }
    // After the last token: the construct it leaves open at the end of the text, if any.
    LexState state() const { return state_; }

    // The open construct with what closes it (an alternative quote's delimiter) as one number
    // that fits 16 bits, for an editor to keep with each line; 0 when nothing is open.
    int savedState() const {
        return int(state_) | (state_ == LexState::AlternativeQuote
                                  ? int(static_cast<unsigned char>(quoteClose_)) << 8
                                  : 0);
    }
    // Reads a text that continues the construct savedState() told of.
    static Lexer resume(std::string_view sql, int saved) {
        Lexer lexer(sql, 0, static_cast<LexState>(saved & 0xff));
        lexer.quoteClose_ = static_cast<char>((saved >> 8) & 0xff);
        return lexer;
    }

private:
    std::string_view sql_;
    std::size_t at_;
    LexState state_;
    char quoteClose_ = 0; // the delimiter before the closing quote of an open q'…' literal
};

std::vector<Token> tokenize(std::string_view sql);

// Whether the statement's first token (after blanks and comments) is the word, ignoring case.
bool startsWithWord(const std::vector<Token> &tokens, std::string_view word);
// True when the tokens are those of the text: one after another from its start to its end.
bool covers(const std::vector<Token> &tokens, std::string_view sql);
// The first token at or after i that is no blank or comment; tokens.size() when there is none.
std::size_t significantFrom(const std::vector<Token> &tokens, std::size_t i);
// The last token before i that is no blank or comment; tokens.size() when there is none.
std::size_t significantBefore(const std::vector<Token> &tokens, std::size_t i);

// The ")" that closes the "(" at open; tokens.size() when none does.
std::size_t closingParenthesis(const std::vector<Token> &tokens, std::size_t open);

std::string joinTokens(const std::vector<Token> &tokens, std::size_t from = 0,
                       std::size_t to = std::string::npos);

// Upper-cases ASCII letters.
std::string upperAscii(std::string_view text);
// Quotes an identifier for SQL: "name" with inner quotes doubled.
std::string quoteName(std::string_view name);
// A name as it must stand in SQL: as it is when Oracle would read it unquoted (capital letters,
// digits, _, $ and #, starting with a letter), otherwise as a quoted identifier.
std::string sqlName(std::string_view name);
// Quotes a text as an SQL string literal.
std::string quoteString(std::string_view text);
// The text of a string literal or quoted name without its quotes (doubled quotes single);
// any other token's text as it is.
// (The text of a literal in alternative quoting, q'[…]', is what stands between its
// delimiters.)
std::string unquote(const Token &token);
// A string literal in Oracle's alternative quoting: q'[it's]', Q'{…}', nq'<…>'.
bool isAlternativeQuote(const Token &token);
// A name as Oracle stores it: a quoted name as written, an unquoted one in capitals.
std::string storedName(const Token &token);

} // namespace bm::sql
