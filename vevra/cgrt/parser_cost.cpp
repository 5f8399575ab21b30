// The cost the parser counts as it reads a program (program_cost.h): the
// terms and chains of expressions, loops once per iteration, and the check
// of the whole program's cost against the limits; see parser.h.
#include "vevra/cgrt/parser.h"

namespace cgrt {

// Counts terms and dependency chains while the parser reads. beginExpression clears the
// per-expression state, countOperator and readChain fill it, and endExpression turns it into a
// chain that it stores in the written locals and in m_longest. parseLoopBody and repeatLoop then
// scale what one pass over a loop body added. checkCost runs on the finished functions and throws
// a TranslationError at the first limit passed.
void Parser::countOperator() {
    countTerms(1);
    ++m_expression.operators;
}

void Parser::beginExpression() {
    m_terms = 0;
    m_expression = {};
    m_written.clear();
}

size_t Parser::endExpression() {
    // Operators count as if each needed the one before: with a condition chain of 2, inputs up to
    // 5 and 3 operators, the chain is 8.
    const size_t chain =
        addCost(std::max(m_condition, m_expression.inputs), m_expression.operators);
    for (const std::string& name : m_written) {
        Local& written = local(name);
        // A write never lowers the depth, so a shorter chain written later leaves the longer one
        // in place.
        written.depth = std::max(written.depth, chain);
    }
    m_written.clear();
    m_longest = std::max(m_longest, chain);
    return chain;
}

void Parser::parseLoopBody(std::string& out, int indent, size_t headerStart, size_t iterations) {
    m_condition = std::max(m_condition, m_longest);
    const LoopStart start{headerStart, m_work, m_condition};
    parseBlock(out, indent);
    repeatLoop(start, iterations);
}

void Parser::repeatLoop(const LoopStart& start, size_t iterations) {
    const size_t header = start.body - start.header;
    const size_t body = m_work - start.body;
    // With a header of 3 terms, a body of 10 and 4 iterations, the loop adds 3 * 5 + 10 * 4 = 55
    // terms to those before it.
    m_work = addCost(start.header,
                     addCost(multiplyCost(header, iterations + 1), multiplyCost(body, iterations)));

    // Every chain the body lengthened is at least the one it started from.
    const auto writtenOut = [&](size_t& chain) {
        // m_longest can still be below start.chain, and the unsigned subtraction would then wrap.
        // From a start of 5, a chain of 8 over 4 iterations becomes 5 + 3 * 4 = 17.
        if (chain > start.chain) {
            chain = addCost(start.chain, multiplyCost(chain - start.chain, iterations));
        }
    };
    writtenOut(m_longest);
    writtenOut(m_condition);
    m_condition = std::max(m_condition, m_longest);
}

ProgramCost Parser::checkCost(size_t entry, const std::vector<bool>& reached) const {
    ProgramCost cost;
    for (const Constant& c : m_constants) {
        // A constant with functionsBefore equal to `entry` stands just above the entry and still
        // counts; a larger number puts it below.
        if (c.functionsBefore > entry) {
            break;
        }
        cost.constantTerms = addCost(cost.constantTerms, c.terms);
        if (cost.constantTerms > kMaxConstantTerms) {
            failAt(c.line, "the file-level constants come to more than " +
                               std::to_string(kMaxConstantTerms) +
                               " terms here, and each program that includes them compiles "
                               "them all: keep fewer constants");
        }
    }
    cost.inlinedTerms = cost.constantTerms;
    for (size_t i = 0; i <= entry; ++i) {
        if (reached[i]) {
            addFunctionCost(m_functions[i], cost);
        }
    }
    addFunctionCost(m_functions[entry], cost);
    return cost;
}

void Parser::addFunctionCost(const Function& f, ProgramCost& cost) const {
    cost.inlinedTerms = addCost(cost.inlinedTerms, f.inlinedTerms);
    cost.longestChain = std::max(cost.longestChain, f.chain);
    if (cost.inlinedTerms > kMaxInlinedTerms) {
        failAt(f.line, "'" + f.name + "' brings the program to more than " +
                           std::to_string(kMaxInlinedTerms) +
                           " terms with every call inlined and every loop run, more than "
                           "the GLSL compiler can build or a pass should run: call fewer "
                           "functions, or fewer times, or loop fewer times");
    }
    if (f.chain > kMaxDependencyChain) {
        failAt(f.line, "'" + f.name + "' computes a chain of more than " +
                           std::to_string(kMaxDependencyChain) +
                           " operations each needing the one before (calls and loops "
                           "included), more than the GLSL compiler can build: split the "
                           "work into passes");
    }
}

}  // namespace cgrt
