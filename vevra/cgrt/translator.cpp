// Translator of the program-file language to GLSL; see translator.h and
// LANGUAGE.md. The parser that does the work is parser.h.
#include "vevra/cgrt/translator.h"

#include "vevra/cgrt/lexer.h"
#include "vevra/cgrt/parser.h"

namespace cgrt {

Translation Parser::run() {
    Translation result;
    try {
        while (peek().kind != TokenKind::End) {
            parseTopLevel();
        }
        // Runs after the whole file is parsed, because the entry is looked up among the globals;
        // ok is set last, so a throw leaves it false.
        result.glsl = emit(result.uniforms, result.cost);
        result.ok = true;
    } catch (const TranslationError& e) {
        // emit can throw after the uniforms were collected, so partial results are dropped.
        result.glsl.clear();
        result.uniforms.clear();
        result.cost = {};
        result.log = e.line > 0 ? m_lines.describe(e.line) + ": " + e.message : e.message;
    }
    return result;
}

Translation translate(std::string_view source, std::string_view entry, Stage stage,
                      const IncludeResolver& includes) {
    const LexResult lexed = tokenize(source, includes);
    if (!lexed.ok) {
        Translation failed;
        failed.log = lexed.log;
        return failed;
    }
    Translation result = Parser(lexed.tokens, lexed.lines, entry, stage).run();
    if (result.ok) {
        result.files = lexed.lines.files;
    }
    return result;
}

}  // namespace cgrt
