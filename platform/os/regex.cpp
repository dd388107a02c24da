/*
 * Wraps PCRE2 for QString text. A pattern is compiled by the first Match and kept until the
 * pattern or options change; Match then fills the group list that Group, GroupOffset and
 * GroupLength read. PCRE2 works on UTF-8 bytes here while callers count QString units, so offsets
 * are converted on the way in and on the way out.
 */
#include "platform/os/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <memory>

namespace {

QString errorText(int code)
{
    PCRE2_UCHAR buffer[256];
    const int n = pcre2_get_error_message(code, buffer, sizeof buffer);
    // A negative result means there is no usable text for the code, so the bare number is shown.
    return n < 0 ? QStringLiteral("error %1").arg(code)
                 : QString::fromUtf8(reinterpret_cast<const char *>(buffer), n);
}

pcre2_code *code(void *p)
{
    return static_cast<pcre2_code *>(p);
}

// Characters of a UTF-8 prefix: offsets go back to the QString's count.
int charCount(const QByteArray &utf8, qsizetype bytes)
{
    // After "é" the byte offset 2 becomes 1; after a four-byte emoji 4 becomes 2, since QString
    // stores it as two units.
    return int(QString::fromUtf8(utf8.constData(), bytes).size());
}

} // namespace

TRegEx::TRegEx() = default;

// Nothing is compiled yet, so a faulty pattern raises in Match, not here.
TRegEx::TRegEx(const QString &pattern, TRegExOptions options) : m_pattern(pattern), m_options(options)
{
}

TRegEx::~TRegEx()
{
    Release();
}

// Drops the groups along with the code, as they belong to the old pattern. The null pointer makes
// the next Match compile again and a second Release harmless.
void TRegEx::Release()
{
    if (m_code)
        pcre2_code_free(code(m_code));
    m_code = nullptr;
    m_groups.clear();
}

void TRegEx::SetPattern(const QString &pattern)
{
    if (pattern == m_pattern)
        return;
    Release();
    m_pattern = pattern;
}

void TRegEx::SetOptions(TRegExOptions options)
{
    if (options != m_options) {
        Release();
        m_options = options;
    }
}

void TRegEx::Compile()
{
    // Done first, so a failed compile leaves no code behind rather than that of an earlier
    // pattern.
    Release();
    uint32_t flags = PCRE2_UTF;
    if (m_options & roIgnoreCase)
        flags |= PCRE2_CASELESS;
    if (m_options & roMultiLine)
        flags |= PCRE2_MULTILINE;
    // Independent of roMultiLine: this lets the dot match line ends, while that one lets ^ and $
    // match at each line. Both may be set.
    if (m_options & roSingleLine)
        flags |= PCRE2_DOTALL;
    if (m_options & roExtended)
        flags |= PCRE2_EXTENDED;

    std::unique_ptr<pcre2_compile_context, void (*)(pcre2_compile_context *)> context(
        pcre2_compile_context_create(nullptr), pcre2_compile_context_free);
    // Without this option the newline convention is the one the PCRE2 library was built with.
    if (m_options & roNewlineAny)
        pcre2_set_newline(context.get(), PCRE2_NEWLINE_ANY);

    const QByteArray pattern = m_pattern.toUtf8();
    int error = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code *compiled = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()), PCRE2_SIZE(pattern.size()),
                                         flags, &error, &errorOffset, context.get());
    if (!compiled)
        throw ERegExError(QStringLiteral("Regular expression error at offset %1: %2")
                              .arg(charCount(pattern, qsizetype(errorOffset)))
                              .arg(errorText(error)));
    m_code = compiled;
}

bool TRegEx::Match(const QString &subject, int offset)
{
    if (!m_code)
        Compile();
    // Cleared before matching, so after a failure or an exception no groups of an earlier match
    // remain.
    m_groups.clear();

    const QByteArray text = subject.toUtf8();
    // The prefix is encoded to find its byte length: offset 1 in "éa" gives 2. A negative offset
    // starts at 0, one past the end starts at the end. The whole subject is still passed, so
    // lookbehind can see the text before the start.
    const qsizetype start = subject.left(qMax(0, offset)).toUtf8().size();
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data *)> data(
        pcre2_match_data_create_from_pattern(code(m_code), nullptr), pcre2_match_data_free);
    std::unique_ptr<pcre2_match_context, void (*)(pcre2_match_context *)> context(
        pcre2_match_context_create(nullptr), pcre2_match_context_free);
    if (!data || !context)
        throw ERegExError(QStringLiteral("Regular expression match failed: out of memory"));
    // Zero leaves PCRE2's own default limit in force.
    if (m_matchLimit)
        pcre2_set_match_limit(context.get(), m_matchLimit);
    if (m_depthLimit)
        pcre2_set_depth_limit(context.get(), m_depthLimit);
    // The one option applied when matching rather than when compiling.
    const uint32_t flags = (m_options & roNotEmpty) ? PCRE2_NOTEMPTY : 0;
    const int rc = pcre2_match(code(m_code), reinterpret_cast<PCRE2_SPTR>(text.constData()), PCRE2_SIZE(text.size()),
                               PCRE2_SIZE(start), flags, data.get(), context.get());
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    // The limit errors have their own types, so a caller can tell a search that was given up from
    // text that does not match.
    if (rc == PCRE2_ERROR_MATCHLIMIT)
        throw ERegExMatchLimitError(QStringLiteral("Regular expression match failed: %1").arg(errorText(rc)));
    if (rc == PCRE2_ERROR_DEPTHLIMIT)
        throw ERegExDepthLimitError(QStringLiteral("Regular expression match failed: %1").arg(errorText(rc)));
    if (rc < 0)
        throw ERegExError(QStringLiteral("Regular expression match failed: %1").arg(errorText(rc)));

    uint32_t groups = 0;
    pcre2_pattern_info(code(m_code), PCRE2_INFO_CAPTURECOUNT, &groups);
    const PCRE2_SIZE *ovector = pcre2_get_ovector_pointer(data.get());
    // rc is one more than the highest group that matched, so the loop runs to the pattern's group
    // count to give every group an entry. For "(a)|(b)", matching "a" gives rc 2 and group 2 stays
    // default; matching "b" gives rc 3 and group 1 is unset.
    for (uint32_t i = 0; i <= groups; ++i) {
        TGroup g;
        if (int(i) < rc && ovector[2 * i] != PCRE2_UNSET) {
            const qsizetype from = qsizetype(ovector[2 * i]);
            const qsizetype to = qsizetype(ovector[2 * i + 1]);
            g.text = QString::fromUtf8(text.constData() + from, to - from);
            g.offset = charCount(text, from);
            g.length = int(g.text.size());
        }
        m_groups.append(g);
    }
    return true;
}

// Index 0 is the whole match. An empty result may mean an index out of range, a group that took no
// part or one that matched nothing.
QString TRegEx::Group(int index) const
{
    return index >= 0 && index < m_groups.size() ? m_groups[index].text : QString();
}

int TRegEx::GroupOffset(int index) const
{
    // An index out of range gives -1, since 0 is a valid position.
    return index >= 0 && index < m_groups.size() ? m_groups[index].offset : -1;
}

int TRegEx::GroupLength(int index) const
{
    return index >= 0 && index < m_groups.size() ? m_groups[index].length : 0;
}

bool TRegEx::IsMatch(const QString &subject, const QString &pattern, TRegExOptions options)
{
    // Compiles the pattern anew on each call; a kept TRegEx avoids that for repeated matches.
    TRegEx re(pattern, options);
    return re.Match(subject);
}
