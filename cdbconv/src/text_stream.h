// Converter layer: the text output stream shared by the script writer and the
// chip-support source writer. Keeps a column (from 1), an indent column (from
// 0) and a line counter (from 1) over a file it does not own; for the
// conversion's record it also counts the line feeds it wrote and can copy
// what it writes into a text.
#pragma once

#include <cstdio>
#include <string>

class TextStream {
public:
    explicit TextStream(FILE *file) : file_(file) {}

    // Pads with blanks up to the indent, then writes `text`; the column grows
    // by the characters written (a line feed inside the text does not reset it).
    void write(const char *text);
    // As write, with printf formatting.
    void writef(const char *format, ...) __attribute__((format(printf, 2, 3)));
    // Writes a line feed, puts the column back to 1 and counts the line; the
    // only operation that resets the column.
    void newline();
    // Sets the indent and writes blanks until the column reaches it.
    void setIndent(int column);

    int column() const { return column_; }
    int indent() const { return indent_; }
    int line() const { return line_; }
    // Every line feed written so far, those inside written texts too: the
    // next text starts on line feeds() + 1 of the file.
    long feeds() const { return feeds_; }
    // From now on, every character written is appended to `copy` as well
    // (null stops it). Without memory for it the copy is emptied and ends;
    // the file never misses a character for it.
    void copyInto(std::string *copy) { copy_ = copy; }
    FILE *file() const { return file_; }
    // True once a write did not complete (the file then lacks text).
    bool failed() const { return failed_ || std::ferror(file_) != 0; }

private:
    void padToIndent();
    // Writes `length` characters and keeps the column, the feeds and the copy.
    void put(const char *text, size_t length);
    void keepCopy(const char *text, size_t length);

    FILE *file_;
    int column_ = 1;
    int indent_ = 0;
    int line_ = 1;
    long feeds_ = 0;
    std::string *copy_ = nullptr;
    bool failed_ = false;
};
