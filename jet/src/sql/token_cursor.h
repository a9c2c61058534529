#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "jet/status.h"
#include "jet/value.h"
#include "sql/lexer.h"

namespace jet::sql {

// The token a parser stands on, and the steps every statement's parser takes over its tokens:
// move on, expect a keyword or a punctuation mark, read a number with its sign. Errors carry the
// 1-based position of the token where the text went wrong.
class TokenCursor {
protected:
    explicit TokenCursor(std::u16string_view text) : m_lexer(text) {}

    Status advance() {
        Result<Token> token = m_lexer.next();
        JET_TRY(token);
        m_token = std::move(token).value();
        return {};
    }

    Status expected(std::string_view what) const {
        return syntaxError(m_token.position, "expected " + std::string(what));
    }

    Status expectKeyword(std::string_view keyword) {
        if (!Lexer::isKeyword(m_token, keyword)) return expected(keyword);
        return advance();
    }

    bool isOther(std::u16string_view text) const {
        return m_token.kind == Token::Kind::other && m_token.text == text;
    }

    // A number, or a sign that must be followed by one.
    bool atNumber() const {
        return m_token.kind == Token::Kind::number || isOther(u"-") || isOther(u"+");
    }

    // Reads what atNumber() found: an optional sign, then the number.
    Result<double> signedNumber() {
        bool negative = false;
        if (isOther(u"-") || isOther(u"+")) {
            negative = m_token.text == u"-";
            JET_TRY(advance());
            if (m_token.kind != Token::Kind::number) return expected("a number");
        }
        const std::string digits = toUtf8(m_token.text);
        double value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size())
            return syntaxError(m_token.position, "number out of range");
        JET_TRY(advance());
        return negative ? -value : value;
    }

    Lexer m_lexer;
    Token m_token;
};

}  // namespace jet::sql
