#pragma once
// Records every assertion report made while it lives.
#include <string>
#include <vector>

namespace testsupport {

struct AssertReport {
    std::string expression;
    std::string file;
    int line;
};

class AssertRecorder {
public:
    AssertRecorder();
    ~AssertRecorder();
    AssertRecorder(const AssertRecorder&) = delete;
    AssertRecorder& operator=(const AssertRecorder&) = delete;

    const std::vector<AssertReport>& reports() const;
    // Expressions in report order.
    std::vector<std::string> expressions() const;
    size_t count() const { return reports().size(); }
    void clear();
};

} // namespace testsupport
