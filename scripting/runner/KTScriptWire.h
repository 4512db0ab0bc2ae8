#pragma once
// What the application and its script host process say to each other over a pipe: frames of
// a 32-bit length and that many bytes, each frame one message, and the values a bridge call
// passes or answers written in a small binary form of their own.
//
// Values: undefined (an invalid QVariant), null (KTScriptNull's Nullptr), booleans, numbers
// (as doubles), texts, dates, lists and maps of texts to values. A value of any other kind is
// written as undefined. Reading checks every count and length against the bytes that are left,
// and nesting against a depth limit, so a damaged or hostile frame gives "no message", never a
// large allocation.
//
// This file belongs to both sides: it uses Qt Core only.

#include <algorithm>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <optional>

namespace KTScriptWire {

// The largest frame either side accepts.
constexpr quint32 kMaxFrameBytes = 128u * 1024 * 1024;
// How deep lists and maps may nest in a frame.
constexpr int kMaxNesting = 64;

enum class Kind : quint8 {
    Run = 'R',     // application → host: the program, its first line and the bridge operations
    Answer = 'A',  // application → host: the answer of the call the host waits for
    Call = 'C',    // host → application: a bridge call
    Post = 'P',    // host → application: a bridge call whose answer the host does not wait for
    End = 'E',     // host → application: the program has ended
    Failure = 'F', // application → host: instead of the answer, an error the call throws (text)
};

struct Message {
    Kind kind = Kind::End;
    // Run: the program text. Call, Post: the operation's name. End: the error message (empty when the
    // program ended without an error). Failure: the error's message.
    QString text;
    // Run: the program's first line. End: the line of the error (-1 for none).
    qint64 line = -1;
    // Run: the bridge operations with their number of arguments.
    QList<QPair<QString, int>> operations;
    // Call, Post: the arguments. Answer: one value, the answer.
    QVariantList values;
};

// The bridge operations that answer nothing and write to the document's data (a value, a new
// row, a removed row, and knSetDataValuesInRow___: the host's form of values written one after
// another into one row, its arguments the table, the row's id and a list of fields and values
// in turn): the host posts them and goes on without waiting, the application makes them in the
// order they came, before any later call, and a run of them shares one transaction.
bool isPosted(const QString& operation);

// A list value already in the wire's form, written item by item straight from where the
// values lie (a whole column read from the database): no value of its own per item. take()
// answers a value that a message carries like any other.
class ListEncoder {
public:
    ListEncoder();
    void appendNull();
    void appendNumber(double value);
    void appendDate(qint64 msecsSinceEpoch);
    // Text given as UTF-8 (read as QString::fromUtf8 reads it).
    void appendText(const char* utf8, qsizetype bytes);
    void appendValue(const QVariant& value);
    quint32 count() const { return count_; }
    qsizetype bytes() const { return bytes_.size(); }
    void reserve(qsizetype bytes) { bytes_.reserve(std::max(bytes, bytes_.size())); }
    QVariant take();

private:
    // Room for one more value's bytes at the end.
    char* room(qsizetype bytes);
    QByteArray bytes_;
    quint32 count_ = 0;
};

// The frame of a message, length first.
QByteArray frame(const Message& message);
// The message of a frame's bytes (without the length); nothing when they are not one.
std::optional<Message> parse(const QByteArray& payload);

// Writes a whole buffer to a file descriptor / reads one frame's payload from one, both
// blocking. Reading answers nothing at the end of the input, on an error or for a frame that
// is larger than maxBytes.
bool writeAll(int fd, const QByteArray& bytes);
std::optional<QByteArray> readFrame(int fd, quint32 maxBytes = kMaxFrameBytes);

}  // namespace KTScriptWire
