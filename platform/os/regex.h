#pragma once
#include "platform/exception.h"

#include <QString>
#include <QStringList>

// The pattern did not compile, or a match could not be run to its end.
class ERegExError : public Exception
{
public:
    using Exception::Exception;
};

// A match gave up at one of its limits before it could decide; the subject is
// neither a match nor a mismatch. Pathological patterns end here, not in a hang.
class ERegExLimitError : public ERegExError
{
public:
    using ERegExError::ERegExError;
};

// More backtracking steps than the match limit allows.
class ERegExMatchLimitError : public ERegExLimitError
{
public:
    using ERegExLimitError::ERegExLimitError;
};

// Backtracking nested deeper than the depth limit allows.
class ERegExDepthLimitError : public ERegExLimitError
{
public:
    using ERegExLimitError::ERegExLimitError;
};

// A Perl-compatible regular expression over PCRE2. Patterns and subjects are
// Unicode; \w, \d and the like keep their ASCII meaning. Offsets and lengths
// count characters of the subject, not bytes.
class TRegEx
{
public:
    enum TRegExOption {
        roNone = 0,
        roIgnoreCase = 1,
        roMultiLine = 2,   // ^ and $ at every line
        roSingleLine = 4,  // . matches line breaks too
        roExtended = 8,    // blanks and # comments in the pattern are ignored
        roNewlineAny = 16, // any Unicode line break ends a line
        roNotEmpty = 32,   // an empty string is no match
    };
    using TRegExOptions = int;

    TRegEx();
    explicit TRegEx(const QString &pattern, TRegExOptions options = roNone);
    ~TRegEx();
    TRegEx(const TRegEx &) = delete;
    TRegEx &operator=(const TRegEx &) = delete;

    const QString &Pattern() const { return m_pattern; }
    void SetPattern(const QString &pattern);
    TRegExOptions Options() const { return m_options; }
    void SetOptions(TRegExOptions options);

    // Compiles the pattern; an invalid one raises ERegExError naming the offset
    // in the pattern and PCRE2's reason. Match compiles on first use.
    void Compile();
    bool Compiled() const { return m_code != nullptr; }

    // Every match runs under these limits: the number of backtracking steps and the
    // nesting depth of backtracking points (0 keeps PCRE2's built-in value).
    static constexpr quint32 DefaultMatchLimit = 1000000;
    static constexpr quint32 DefaultDepthLimit = 10000;
    quint32 MatchLimit() const { return m_matchLimit; }
    void SetMatchLimit(quint32 limit) { m_matchLimit = limit; }
    quint32 DepthLimit() const { return m_depthLimit; }
    void SetDepthLimit(quint32 limit) { m_depthLimit = limit; }

    // True when the pattern matches somewhere in the subject from the character
    // offset on. Hitting the match limit raises ERegExMatchLimitError, the depth
    // limit ERegExDepthLimitError; any other failure of the run ERegExError.
    bool Match(const QString &subject, int offset = 0);

    // Of the last successful match: group 0 is the whole match; a group that
    // took no part gives an empty text and offset -1.
    int GroupCount() const { return int(m_groups.size()) - 1; }
    QString Group(int index) const;
    int GroupOffset(int index) const;
    int GroupLength(int index) const;
    QString MatchedText() const { return Group(0); }

    // One-off test of a subject against a pattern.
    static bool IsMatch(const QString &subject, const QString &pattern, TRegExOptions options = roNone);

private:
    struct TGroup
    {
        int offset = -1;
        int length = 0;
        QString text;
    };
    void Release();

    QString m_pattern;
    TRegExOptions m_options = roNone;
    quint32 m_matchLimit = DefaultMatchLimit;
    quint32 m_depthLimit = DefaultDepthLimit;
    void *m_code = nullptr; // pcre2_code_8
    QList<TGroup> m_groups;
};
