/*
 * Quotes text for the shell by closing, escaping and reopening at each single quote: a'b becomes
 * 'a'\''b'.
 */
#include "shell_word.h"

std::string shellWord(const std::string& text) {
    std::string word = "'";
    for (const char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}
