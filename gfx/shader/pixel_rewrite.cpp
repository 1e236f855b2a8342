// The pixel rewrite: console combiner macros become plain GLSL, and the alpha-test switch
// decides whether a second, alpha-testing text is needed.
#include "gfx/shader/translate.h"

#include "gfx/shader/text_scan.h"

#include <string>

using namespace shadertext;

namespace {

// What the product macro reduces to; Zero and One let the final combiner fold terms that use prod.
enum class ProductKind { Other, Zero, One };

// Overwrites the two characters at at with "//", keeping the length, so "XPS_PROD_SET(" becomes
// "//S_PROD_SET(" and the rest of the line becomes a comment; at the last character nothing
// happens.
void commentOut(std::string& text, size_t at) {
    if (at + 1 < text.size()) text[at] = text[at + 1] = '/';
}

void commentOutFirst(std::string& text, std::string_view what) {
    size_t at = text.find(what);
    if (at != npos) commentOut(text, at);
}

// The macro's line from the macro on is replaced by the statement.
void replaceMacroLine(std::string& text, size_t at, const std::string& statement) {
    text.replace(at, lineEnd(text, at) - at, statement);
}

// A last operand read up to whitespace keeps the ");" when written against it: drop the
// ';' and a ')' that closes nothing inside the operand.
void trimLastOperand(std::string& operand) {
    if (!operand.empty() && operand.back() == ';') operand.pop_back();
    // For "b);" the ';' goes, leaving "b)" with depth -1, so the ')' goes too; "f(x)" keeps its
    // ')' because its depth is 0.
    int depth = 0;
    for (char c : operand) depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (depth < 0 && !operand.empty() && operand.back() == ')') operand.pop_back();
}

// Rewrites only the first product macro. When prod is never used after it, the macro and the
// declaration are commented out. Otherwise a zero operand defines prod as zero, two ones define it
// as one, and a single one defines it as the other operand; anything else assigns the product.
// Each #define form also comments out the declaration, which the macro would otherwise expand.
ProductKind rewriteProduct(std::string& text, ShaderTextReport* report) {
    constexpr std::string_view kMacro = "XPS_PROD_SET";
    constexpr std::string_view kDeclaration = "lowp vec3 prod;\n";
    size_t at = text.find(kMacro);
    if (at == npos) return ProductKind::Other;
    if (text.find("prod", at + kMacro.size()) == npos) {
        commentOut(text, at);
        commentOutFirst(text, kDeclaration);
        return ProductKind::Other;
    }
    std::string ops[2];
    bool tooLong = false;
    int read = scanOperands(text, at, "XPS_PROD_SET( %[^,], %s );\n", ops, 2,
                            kMaxCombinerOperand, &tooLong);
    if (read != 2) {
        reportShaderTextProblem(report, kShaderCombinerUnread, "XPS_PROD_SET %s; left as written",
                                tooLong ? "operand too long" : "unreadable");
        return ProductKind::Other;
    }
    trimLastOperand(ops[1]);
    const std::string& a = ops[0];
    const std::string& b = ops[1];
    ProductKind kind = ProductKind::Other;
    std::string statement;
    if (a == "zero" || b == "zero") {
        statement = "#define prod zero";
        kind = ProductKind::Zero;
    } else if (a == "one" && b == "one") {
        statement = "#define prod one";
        kind = ProductKind::One;
    } else if (a == "one" || b == "one") {
        // With a = "one" and b = "t0.rgb" this gives "#define prod t0.rgb".
        statement = "#define prod " + (a == "one" ? b : a);
    } else {
        statement = "prod = (" + a + ") * (" + b + ");";
    }
    replaceMacroLine(text, at, statement);
    if (statement[0] == '#') commentOutFirst(text, kDeclaration);
    return kind;
}

// Only the exact line is matched; when sum is never mentioned after it, the line and its
// declaration are commented out.
void rewriteSum(std::string& text) {
    constexpr std::string_view kLine = "sum = r0.rgb+v1.rgb;\n";
    size_t at = text.find(kLine);
    if (at == npos || text.find("sum", at + kLine.size()) != npos) return;
    commentOut(text, at);
    commentOutFirst(text, "lowp vec3 sum;\n");
}

// oCol.rgb = lerp from A to B by C, plus D, written with the zero and one cases folded.
void rewriteFinalCombiner(std::string& text, ProductKind product, ShaderTextReport* report) {
    size_t at = text.find("XPS_FINAL_COMBINER_RGB");
    if (at == npos) return;
    std::string op[4];
    bool tooLong = false;
    int read = scanOperands(text, at, "XPS_FINAL_COMBINER_RGB (  %[^,],   %[^,],   %[^,],    %s );\n",
                            op, 4, kMaxCombinerOperand, &tooLong);
    if (read != 4) {
        reportShaderTextProblem(report, kShaderCombinerUnread,
                                "XPS_FINAL_COMBINER_RGB %s; left as written",
                                tooLong ? "operand too long" : "unreadable");
        return;
    }
    trimLastOperand(op[3]);
    auto zeroLike = [&](const std::string& s) {
        return s == "zero" || (s == "prod" && product == ProductKind::Zero);
    };
    auto oneLike = [&](const std::string& s) {
        return s == "one" || (s == "prod" && product == ProductKind::One);
    };
    const std::string &a = op[0], &b = op[1], &c = op[2], &d = op[3];
    std::string term;
    // The first case that matches wins: a = r0.rgb, b = zero, c = t1.rgb gives
    // "(r0.rgb)*(one-(t1.rgb))". A product known to be zero or one counts as that constant.
    if (zeroLike(a) && zeroLike(b)) term = "";
    else if (zeroLike(c)) term = a;
    else if (oneLike(c)) term = b;
    else if (zeroLike(b)) term = "(" + a + ")*(one-(" + c + "))";
    else if (zeroLike(a)) term = "(" + b + ")*(" + c + ")";
    else if (oneLike(a) && oneLike(b)) term = "one";
    // The interpolation with a one-like end is the general form with "one" in its place.
    else if (oneLike(a)) term = "mix((one), (" + b + "), (" + c + "))";
    else if (oneLike(b)) term = "mix((" + a + "), (one), (" + c + "))";
    else term = "mix((" + a + "), (" + b + "), (" + c + "))";

    std::string statement = "oCol.rgb = " + term;
    // A zero-like d is left out; with a, b and d all zero-like the statement is "oCol.rgb =
    // zero;", and with a, b zero and d = v1.rgb it is "oCol.rgb = v1.rgb;".
    if (!zeroLike(d)) statement += (term.empty() ? "" : " + ") + d;
    else if (term.empty()) statement += "zero";
    statement += ";";
    replaceMacroLine(text, at, statement);
}

// The operand inside the parentheses after the alpha-test macro's use, blanks removed.
bool alphaTestOperand(std::string_view text, std::string* operand) {
    constexpr std::string_view kSwitch = "#define D3D_ALPHA_TEST 0";
    constexpr std::string_view kParams = "#define D3D_ALPHA_TEST_PARAMS";
    constexpr std::string_view kOp = "#define D3D_ALPHA_TEST_OP";
    // Needs the switch defined as 0 and the params define before the op define, then takes the
    // op's next use; 17 is that name's length. "D3D_ALPHA_TEST_OP( t0.a )" yields "t0.a", and an
    // unclosed '(' collects to the end of the text.
    size_t at = text.find(kSwitch);
    if (at == npos) return false;
    size_t params = text.find(kParams, at);
    size_t op = text.find(kOp, at);
    if (params == npos || op == npos || params > op) return false;
    size_t use = text.find("D3D_ALPHA_TEST_OP", op + kOp.size());
    if (use == npos) return false;
    size_t open = text.find('(', use + 17);
    if (open == npos) return false;
    int depth = 0;
    operand->clear();
    for (size_t i = open; i < text.size(); ++i) {
        char ch = text[i];
        if (ch == '(' && depth++ == 0) continue;
        if (ch == ')' && --depth == 0) break;
        if (!isScanSpace(ch)) operand->push_back(ch);
    }
    return true;
}

} // namespace

// Discard fields are commented out first, then come the product, the sum and the final combiner,
// which needs the product's kind. The alpha test is judged on the rewritten text, and out.text is
// always set.
PixelRewrite rewritePixelShaderText(const char* source, const ShaderCaps& caps,
                                    ShaderTextReport* report) {
    std::string text = source ? source : "";
    // Each "discard=" or "discard." becomes "//scard"; the search resumes two past the match,
    // after the written slashes.
    for (std::string_view word : {std::string_view("discard="), std::string_view("discard.")})
        for (size_t at = text.find(word); at != npos; at = text.find(word, at + 2))
            commentOut(text, at);

    ProductKind product = rewriteProduct(text, report);
    rewriteSum(text);
    rewriteFinalCombiner(text, product, report);

    PixelRewrite out;
    std::string operand;
    if (alphaTestOperand(text, &operand) && operand != "one_f" && operand != "1.0") {
        // Only "tN.a" names a source stage: "t2.a" gives 2, while "r0.a" and, after a report,
        // "t7.a" give 4, one past the last stage.
        uint16_t stage = 4;
        if (operand.size() == 4 && operand[0] == 't' && operand[2] == '.' && operand[3] == 'a' &&
            operand[1] >= '0' && operand[1] <= '9') {
            stage = uint16_t(operand[1] - '0');
            // Four texture stages exist; another number would name a stage record that
            // does not.
            if (stage > 3) {
                reportShaderTextProblem(report, kShaderRegisterRange,
                                        "alpha-test source stage %u out of range", stage);
                stage = 4;
            }
        }
        out.alphaSourceStage = stage;
        if (caps.has(kCapQcomAlphaTest)) {
            out.alphaTestByExtension = true;
        } else {
            std::string variant = text;
            // The first '0' after the switch define is the switch's own value, since the define's
            // name holds no '0'.
            size_t zero = variant.find('0', variant.find("#define D3D_ALPHA_TEST 0"));
            if (zero != npos) variant[zero] = '1';
            out.alphaVariantText = copyShaderText(variant.data(), variant.size());
        }
    }
    out.text = copyShaderText(text.data(), text.size());
    return out;
}

void releasePixelRewrite(PixelRewrite& rewrite) {
    freeShaderText(rewrite.text);
    freeShaderText(rewrite.alphaVariantText);
    rewrite.text = rewrite.alphaVariantText = nullptr;
}
