// Format texts of the "%(name)s" kind: parsed once when set, rendered per record.
#include "Journal/LogFacility.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "SharedDefs/LocalTime.h"

namespace Journal {

namespace {

// These are the record fields a placeholder can name; FieldValue turns each one into text.
enum class Field { AscTime, LevelName, LevelNo, Message, Process, Name };

struct FieldSpec {
    const char* key;
    Field field;
    bool numeric;
};

// These are the keys accepted inside "%(...)". A numeric field may use the 'd' conversion; the
// others take only 's'.
constexpr FieldSpec kFields[] = {
    {"asctime", Field::AscTime, false}, {"levelname", Field::LevelName, false},
    {"levelno", Field::LevelNo, true},  {"message", Field::Message, false},
    {"process", Field::Process, true},  {"name", Field::Name, false},
};

// A token is one piece of a parsed format: either literal text, or a field with its flags, width
// and precision.
struct Token {
    static Token Literal(std::string text) {
        Token t;
        t.literal = std::move(text);
        return t;
    }
    std::string literal; // used when isField is false
    bool isField = false;
    Field field = Field::Message;
    bool leftAlign = false;
    bool zeroPad = false;
    std::size_t width = 0;
    std::optional<std::size_t> precision;
};

// Reads decimal digits from i onward and leaves i on the first non-digit; no digits gives 0. A
// value over 4096 throws, which also keeps n from overflowing.
std::size_t ReadNumber(const std::string& s, std::size_t& i) {
    std::size_t n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) {
        n = n * 10 + static_cast<std::size_t>(s[i] - '0');
        if (n > 4096) throw std::invalid_argument("format width too large in \"" + s + "\"");
        ++i;
    }
    return n;
}

// "2024-03-05 14:07:09,123", local time.
std::string AscTime(std::chrono::system_clock::time_point t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    // These are the milliseconds within the second. Before the epoch, % gives a negative value,
    // which adding 1000 brings back into 0..999: -250 becomes 750.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
    char millis[8];
    std::snprintf(millis, sizeof millis, ",%03d", static_cast<int>(ms < 0 ? ms + 1000 : ms));
    return SharedDefs::LocalTimeText(secs) + millis;
}

std::string FieldValue(Field f, const LogRecord& r) {
    switch (f) {
    case Field::AscTime: return AscTime(r.created);
    case Field::LevelName: return LevelName(r.level);
    case Field::LevelNo: return std::to_string(static_cast<int>(r.level));
    case Field::Message: return r.message;
    case Field::Process: return std::to_string(r.process);
    // A record with an empty logger name shows as "root".
    case Field::Name: return r.loggerName.empty() ? "root" : r.loggerName;
    }
    // This is reached only for a value outside the enumerators.
    return {};
}

} // namespace

// The parsed form of a format text. The constructor builds it once and throws invalid_argument on
// any malformed placeholder; render reads it for each record.
struct Formatter::Template {
    std::vector<Token> tokens;

    explicit Template(const std::string& fmt) {
        std::string lit;
        std::size_t i = 0;
        while (i < fmt.size()) {
            if (fmt[i] != '%') {
                lit += fmt[i++];
                continue;
            }
            // "%%" yields a single literal percent sign.
            if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
                lit += '%';
                i += 2;
                continue;
            }
            // Any other '%' must open a named placeholder; positional ones are not accepted.
            if (i + 1 >= fmt.size() || fmt[i + 1] != '(')
                throw std::invalid_argument("bad '%' in format \"" + fmt + "\"");
            const std::size_t close = fmt.find(')', i + 2);
            if (close == std::string::npos)
                throw std::invalid_argument("unclosed placeholder in format \"" + fmt + "\"");
            const std::string key = fmt.substr(i + 2, close - i - 2);
            const FieldSpec* spec = nullptr;
            for (const auto& f : kFields)
                if (key == f.key) spec = &f;
            if (!spec) throw std::invalid_argument("unknown placeholder %(" + key + ") in format \"" + fmt + "\"");

            Token t;
            t.isField = true;
            t.field = spec->field;
            i = close + 1;
            // The '-' flag pads on the right and '0' pads on the left with zeros; both may repeat.
            // When '-' is set, render ignores the zero flag.
            for (; i < fmt.size() && (fmt[i] == '-' || fmt[i] == '0'); ++i)
                (fmt[i] == '-' ? t.leftAlign : t.zeroPad) = true;
            t.width = ReadNumber(fmt, i);
            if (i < fmt.size() && fmt[i] == '.') {
                ++i;
                t.precision = ReadNumber(fmt, i);
            }
            // The conversion comes last. For example, "%(levelname)-8s" gives a left-aligned field
            // of width 8, and "%(name)d" throws because name is not numeric.
            if (i >= fmt.size() || (fmt[i] != 's' && fmt[i] != 'd'))
                throw std::invalid_argument("placeholder %(" + key + ") lacks 's' or 'd' in format \"" + fmt + "\"");
            if (fmt[i] == 'd' && !spec->numeric)
                throw std::invalid_argument("placeholder %(" + key + ") is not a number in format \"" + fmt + "\"");
            ++i;
            // Literal text seen so far becomes its own token before the field, so adjacent literal
            // characters form one token.
            if (!lit.empty()) tokens.push_back(Token::Literal(std::move(lit)));
            lit.clear();
            tokens.push_back(t);
        }
        if (!lit.empty()) tokens.push_back(Token::Literal(std::move(lit)));
    }

    std::string render(const LogRecord& r) const {
        std::string out;
        for (const Token& t : tokens) {
            if (!t.isField) {
                out += t.literal;
                continue;
            }
            std::string v = FieldValue(t.field, r);
            // Precision cuts first and width pads after: with "%(levelname).3s", WARNING becomes
            // WAR, and with "%(process)05d", 42 becomes 00042.
            if (t.precision && v.size() > *t.precision) v.resize(*t.precision);
            if (v.size() < t.width) {
                const std::size_t pad = t.width - v.size();
                if (t.leftAlign) v.append(pad, ' ');
                else v.insert(0, pad, t.zeroPad ? '0' : ' ');
            }
            out += v;
        }
        return out;
    }
};

// The default template renders the message alone.
Formatter::Formatter() : tpl_(std::make_shared<Template>("%(message)s")) {}

Formatter::Formatter(const std::string& fmt) : tpl_(std::make_shared<Template>(fmt)), text_(fmt) {}

Formatter::~Formatter() = default;

void Formatter::setFormatText(const std::string& fmt) const {
    // The new template is parsed before the lock is taken. A bad format therefore throws and
    // leaves the old template in force, and parsing holds up no thread that is formatting.
    auto tpl = std::make_shared<const Template>(fmt);
    std::lock_guard<std::mutex> lk(mu_);
    tpl_ = std::move(tpl);
    text_ = fmt;
}

std::optional<std::string> Formatter::formatText() const {
    std::lock_guard<std::mutex> lk(mu_);
    return text_;
}

std::string Formatter::format(const LogRecord& record) const {
    // Only the pointer copy is done under the lock. Rendering then runs unlocked, and tpl keeps
    // the template alive even if setFormatText replaces it meanwhile.
    std::shared_ptr<const Template> tpl;
    {
        std::lock_guard<std::mutex> lk(mu_);
        tpl = tpl_;
    }
    std::string s = tpl->render(record);
    // Exception text, when present, follows the rendered line after a line break.
    if (!record.excText.empty()) s += "\n" + record.excText;
    return s;
}

std::string LevelName(Level level) {
    switch (level) {
    case Level::NotSet: return "NOTSET";
    case Level::Debug: return "DEBUG";
    case Level::Info: return "INFO";
    case Level::Warning: return "WARNING";
    case Level::Error: return "ERROR";
    case Level::Critical: return "CRITICAL";
    }
    // A value outside the named levels renders as "Level " followed by its number, for example
    // "Level 25".
    return "Level " + std::to_string(static_cast<int>(level));
}

std::optional<Level> LevelFromName(const std::string& name) {
    // Only the exact upper-case names match, so "info" or "Level 25" gives nullopt.
    for (Level l : {Level::NotSet, Level::Debug, Level::Info, Level::Warning, Level::Error, Level::Critical})
        if (LevelName(l) == name) return l;
    return std::nullopt;
}

} // namespace Journal
