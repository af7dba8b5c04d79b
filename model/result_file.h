#pragma once
// A result file whose whole text is gathered first and written at commit(),
// through an OutputFile (which see for where it goes and what it refuses).

#include <string>

#include "model/output_file.h"

namespace foliara {

class ResultFile {
public:
    // False when the target cannot be created or may not be written.
    bool open(const std::string& path) {
        text_.clear();
        return file_.open(path);
    }
    void write(const std::string& text) { text_ += text; }
    // Writes, closes and puts the file in place; false on any write or close
    // error (a full disk), in which case the target is left as it was.
    bool commit() {
        file_.write(text_);  // a failed write makes commit() fail
        return file_.commit();
    }

private:
    OutputFile file_;
    std::string text_;
};

}  // namespace foliara
