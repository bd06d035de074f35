#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <optional>

namespace al3 {

// The normalisation of a download, done piece by piece so that no file, however
// large, is held in memory: lines are split at CR, LF and in front of every
// "2TRG" of the delivered text; in a compressed download runs are expanded and
// "?" becomes a blank; every line is cut into records by their group lengths.
// Each record goes to the sink as soon as it is complete, without its line end,
// with NUL bytes turned into blanks. What it holds at any time is one record
// (at most 999 characters) and a few bytes of the line in hand.
//
// A run that would expand a line beyond MaxExpandedLine characters makes a
// run-length bomb, not a download: it is a DownloadFormatError naming the
// record it falls in, like a run count that is not a number. Errors follow
// the order in which a whole line would be treated: a bad run anywhere in a
// line wins over a bad group length in the same line.
class DownloadNormaliser {
public:
    using RecordSink = std::function<void(QByteArrayView record)>;

    // The most a line (one transaction, or one record) may expand to.
    static constexpr qsizetype MaxExpandedLine = 16 * 1024 * 1024;

    // Without a sink the lines are only counted (workingLines), to set a
    // progress range before the real pass.
    DownloadNormaliser(const QString &filePath, bool compressed, RecordSink sink);

    // The next bytes of the download, in pieces of any size.
    void feed(QByteArrayView bytes);
    // The end of the download: the last line is cut. Throws DownloadFormatError.
    void finish();

    // Called once after each line that held anything (for progress).
    void setLineDone(std::function<void()> lineDone) { lineDone_ = std::move(lineDone); }

    int records() const { return records_; }
    int workingLines() const { return workingLines_; }

private:
    struct PendingError {
        int recordNumber;
        QString groupCode;
        QString offendingText;
        QString problem;
    };

    void split(QByteArrayView window, bool last);
    void piece(QByteArrayView bytes);
    void endLine();
    void expand(QByteArrayView bytes);
    void runArgument(char c);
    void literal(QByteArrayView bytes);
    void repeat(char c, qsizetype count);
    // Record cutting: takes bytes of the record in hand; returns how many it used.
    qsizetype take(const char *bytes, qsizetype count, bool repeated);
    void headerComplete();
    void lengthRead(QByteArrayView lengthText);
    void emitRecord();
    void setPending(const QString &problem);
    [[noreturn]] void failRun(QByteArrayView count, const QString &problem) const;
    [[noreturn]] void throwError(const PendingError &e) const;

    QString filePath_;
    bool compressed_;
    RecordSink sink_;
    std::function<void()> lineDone_;

    QByteArray carry_;      // the end of the last piece when it may begin a "2TRG"
    bool lineOpen_ = false; // the line in hand has bytes
    qsizetype lineExpanded_ = 0;
    bool inRun_ = false; // a run marker seen, its count and byte not all yet
    char runArgs_[3] = {};
    int runArgCount_ = 0;

    QByteArray record_;         // the record in hand, as far as it has come
    int length_ = -1;           // its group length, once read
    bool blankStretch_ = false; // seven blanks where a record should start
    std::optional<PendingError> pending_;

    int records_ = 0;
    int workingLines_ = 0;
};

} // namespace al3
