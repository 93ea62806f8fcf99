/*
 * Holds the per-language rules for colouring code: comment markers, quotes, word lists and a few
 * switches for each language. The rules are written as compact descriptions, which one function
 * turns into lookup-ready language objects with hashed word sets and sorted quotes. Two functions
 * hand out the results: a hash from canonical id to language, and a hash from alias to canonical
 * id. Each is built on its first use and is constant afterwards, so readers share it without
 * copying. A name that may be an alias goes through the alias hash first, and the id found there
 * is the key into the language hash.
 */
#include "QHCodeLanguage.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cstdlib>

namespace {

using Family = QHCodeLanguage::Family;
using Quote = QHCodeLanguage::Quote;
using Kind = QHCodeTokenKind;

// A quote written compactly: open, close (empty: the same as open) and its switches.
Quote quote(const char *open, const char *close, bool escapes, bool multiline = false, bool isShort = false)
{
    const QString opener = QString::fromUtf8(open);
    // An empty close means a symmetrical quote: quote("'", "") closes with "'", while quote("[[",
    // "]]") keeps its own closer. The first character is read without a null check, so close has
    // to be a real string, if an empty one.
    const QString closer = close[0] ? QString::fromUtf8(close) : opener;
    // The values are matched to the fields of Quote by position. The last three are all bools, so
    // a changed field order there would still compile and quietly swap their meaning.
    return { opener, closer, escapes, multiline, isShort };
}

// Splits a list at spaces and newlines and drops empty pieces, so doubled blanks do no harm, and
// repeated words collapse in the set. With lowerCase the set holds lowered words alone: "SELECT"
// would be stored as "select", and a lookup must lower its word too or it misses.
QSet<QString> words(const char *list, bool lowerCase)
{
    QSet<QString> set;
    // The temporary string made from the list is gone once the loop starts. That is fine because
    // split returns separate strings; splitting into views instead would leave them dangling.
    for (const QString &word :
        QString::fromUtf8(list).split(QRegularExpression(QStringLiteral("[ \n]")), Qt::SkipEmptyParts))
        set.insert(lowerCase ? word.toLower() : word);
    return set;
}

// One row of the language table in source form. The rows use designated initialisers, which C++
// requires in declaration order, so moving a field here means moving it in the rows that set it.
// The defaults let a row name just what its language has.
struct Description {
    // Has no default because it becomes the hash key; a row that left it out would end up under an
    // empty id.
    const char *id;
    // Rows for json, markup, css, yaml, ini and diff set this and the id and nothing else. Their
    // word sets and quote lists stay empty, so the family is all that tells such languages apart
    // from plain code.
    Family family = Family::code;
    // A language may have several markers: PHP takes both "//" and "#", SQL both "--" and "#".
    QList<QString> lineComments {};
    // Pairs of opener and closer. Lua's opener "--[[" begins with its own line marker "--", so a
    // reader that tried line comments first would take the block for a single line.
    QList<std::pair<QString, QString>> blockComments {};
    // Set for bash and makefile. In a shell, "#" opens a comment just at the start of a word, so
    // "$#" and "a#b" contain none.
    bool hashCommentsAtWordStart = false;
    bool nestsComments = false;
    QList<Quote> quotes {};
    // This and the next two lists need not be disjoint: "auto" is both a keyword and a type for
    // cpp, and "void" is both for typescript. The order in which the sets are asked therefore
    // decides the kind of such a word.
    const char *keywords = "";
    const char *types = "";
    const char *literals = "";
    // Set for PHP and SQL. It lowers the three word lists when the language is made and is also
    // passed on, so that the lookup side can lower its words to match.
    bool ignoresCase = false;
    // A string used as a list of single characters, not as one prefix: "$@%" for Perl means three
    // separate prefixes.
    const char *prefixes = "";
    // The kind given to words that start with "@". Objective-C asks for keyword, since
    // "@interface" and the like are part of its grammar; Swift, Python, Java and others ask for
    // attribute. Empty means the language has no such words; Ruby and Perl list "@" among their
    // prefixes instead.
    std::optional<Kind> atWords {};
    bool preprocessor = false;
    bool rustAttributes = false;
    // Set where type names start with a capital by convention. Go leaves it off, because there a
    // capital marks any exported name, functions included.
    bool capitalisedTypes = false;
    bool lineStartTargets = false;
    // Set for Rust, whose macros are called as "println!", and for Ruby, whose method names may
    // end in "!".
    bool bangCalls = false;
};

// Turns a row into the form used for lookups: literals become strings, word lists become sets, and
// quotes are put in matching order. Fields are copied one by one, so a new field in Description
// has no effect until it is also copied here.
QHCodeLanguage make(const Description &d)
{
    QHCodeLanguage language;
    language.id = QString::fromUtf8(d.id);
    language.family = d.family;
    language.lineComments = d.lineComments;
    language.hashCommentsAtWordStart = d.hashCommentsAtWordStart;
    language.blockComments = d.blockComments;
    language.nestsComments = d.nestsComments;
    language.quotes = d.quotes;
    // Puts longer openers first, so a walk that takes the first match finds Swift's #""" (four
    // characters) before """ (three) and " (one). In the other order, """ would read as an empty
    // string followed by a new quote. Openers of equal length keep the order of the row, which is
    // why the sort is stable.
    std::stable_sort(language.quotes.begin(), language.quotes.end(),
        [](const Quote &a, const Quote &b) { return a.open.size() > b.open.size(); });
    // All three lists must be built with the same flag that is stored below; a set lowered without
    // it, or left as written with it, would miss words.
    language.keywords = words(d.keywords, d.ignoresCase);
    language.types = words(d.types, d.ignoresCase);
    language.literals = words(d.literals, d.ignoresCase);
    language.ignoresCase = d.ignoresCase;
    // Stores one UTF-16 unit per character, so a prefix can be tested against a single unit of the
    // text.
    for (const QChar unit : QString::fromUtf8(d.prefixes))
        language.variablePrefixes.insert(unit.unicode());
    language.atWords = d.atWords;
    language.preprocessor = d.preprocessor;
    language.rustAttributes = d.rustAttributes;
    language.capitalisedTypes = d.capitalisedTypes;
    language.lineStartTargets = d.lineStartTargets;
    language.bangCalls = d.bangCalls;
    return language;
}

// These globals are read when the table is first built. That first call must come after they are
// initialised, so the table is not to be asked for from another file's static initialiser.
const QString slashes = QStringLiteral("//");
const QString hash = QStringLiteral("#");
const std::pair<QString, QString> cBlock { QStringLiteral("/*"), QStringLiteral("*/") };

// A macro and not a constant, because the rows extend it by joining adjacent string literals. No
// blank is added at the join: the extra words must start with a space, as in " abstract", or
// "yield" would run into the next word as "yieldabstract".
#define JS_KEYWORDS                                                                                                    \
    "as async await break case catch class const continue debugger default delete do else export extends finally "     \
    "for from function get if import in instanceof let new of return set static super switch this throw try typeof "   \
    "var void while with yield"
// Also lists built-in objects that are not types, such as console and window, so they share the
// colour of types.
#define JS_TYPES                                                                                                       \
    "Object Array String Number Boolean Map Set WeakMap WeakSet Promise Date Math JSON RegExp Symbol BigInt Error "    \
    "console window document globalThis"
#define JS_LITERALS "true false null undefined NaN Infinity"
// Shared by c, cpp and objectivec; a word added here becomes a keyword in all three. Words that
// belong to one of them go in that row's own list.
#define C_KEYWORDS                                                                                                     \
    "auto break case const continue default do else enum extern for goto if inline register restrict return sizeof "   \
    "static struct switch typedef union volatile while _Alignas _Alignof _Atomic _Generic _Noreturn _Static_assert "   \
    "_Thread_local"
// Ends without a space, like the lists above, so the rows that extend it begin their part with
// one.
#define C_TYPES                                                                                                        \
    "bool char double float int long short signed unsigned void size_t ssize_t ptrdiff_t intptr_t uintptr_t int8_t "   \
    "int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t FILE _Bool _Complex wchar_t"

// Builds the whole list anew at each call, which is acceptable because table() calls it once. The
// order of the rows has no meaning, since they end up in a hash. The css, scss and less rows
// differ in nothing but their id; they stay separate so each name is found as its own language.
QList<Description> descriptions()
{
    // Shared by javascript and typescript. Just the backtick may run over several lines; an
    // ordinary string that is left open does not carry on into the next line.
    const QList<Quote> jsQuotes { quote("`", "", true, true), quote("\"", "", true), quote("'", "", true) };
    // The last switch marks the single quote as short, as in the other languages where it encloses
    // one character. JavaScript and Python leave it off, because there it encloses a whole string.
    const QList<Quote> cQuotes { quote("\"", "", true), quote("'", "", true, false, true) };
    return {
        { .id = "swift",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .nestsComments = true,
            .quotes
            = { quote("#\"\"\"", "\"\"\"#", false, true), quote("\"\"\"", "", true, true), quote("\"", "", true) },
            .keywords = "actor any as associatedtype async await borrowing break case catch class consume consuming "
                        "continue convenience copy default defer deinit didSet discard do dynamic else enum extension "
                        "fallthrough fileprivate final for func get guard if import in indirect init inout internal is "
                        "isolated lazy let macro mutating nonisolated nonmutating open operator optional override "
                        "package precedencegroup private protocol public repeat required rethrows return self Self set "
                        "some static struct subscript super switch throw throws try typealias unowned var weak where "
                        "while willSet",
            .types
            = "Int Int8 Int16 Int32 Int64 UInt UInt8 UInt16 UInt32 UInt64 Float Double Bool String Character "
              "Array Dictionary Set Optional Any AnyObject Void Never Result Error CGFloat CGPoint CGSize CGRect "
              "Substring",
            .literals = "true false nil",
            .atWords = Kind::attribute,
            .preprocessor = true,
            .capitalisedTypes = true },
        { .id = "python",
            .lineComments = { hash },
            .quotes = { quote("\"\"\"", "", true, true), quote("'''", "", true, true), quote("\"", "", true),
                quote("'", "", true) },
            .keywords = "and as assert async await break case class continue def del elif else except finally for "
                        "from global if import in is lambda match nonlocal not or pass raise return try while with "
                        "yield",
            .types = "int float complex str bytes bool list dict set frozenset tuple object type range print len super "
                     "open isinstance",
            .literals = "True False None self cls",
            .atWords = Kind::attribute,
            .capitalisedTypes = true },
        { .id = "javascript",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .quotes = jsQuotes,
            .keywords = JS_KEYWORDS,
            .types = JS_TYPES,
            .literals = JS_LITERALS,
            .atWords = Kind::attribute,
            .capitalisedTypes = true },
        { .id = "typescript",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .quotes = jsQuotes,
            .keywords = JS_KEYWORDS " abstract asserts declare enum implements infer interface is keyof module "
                                    "namespace override private protected public readonly satisfies type unique",
            .types = JS_TYPES " string number boolean any unknown never object bigint symbol void",
            .literals = JS_LITERALS,
            .atWords = Kind::attribute,
            .capitalisedTypes = true },
        { .id = "json", .family = Family::json },
        { .id = "xml", .family = Family::markup },
        { .id = "css", .family = Family::css },
        { .id = "scss", .family = Family::css },
        { .id = "less", .family = Family::css },
        { .id = "yaml", .family = Family::yaml },
        { .id = "ini", .family = Family::ini },
        { .id = "diff", .family = Family::diff },
        { .id = "bash",
            .lineComments = { hash },
            .hashCommentsAtWordStart = true,
            .quotes = { quote("\"", "", true, true), quote("'", "", false, true), quote("`", "", true, true) },
            .keywords = "if then else elif fi for while until do done case esac in function select time return break "
                        "continue local export readonly declare typeset unset shift exit source alias eval exec trap "
                        "set",
            .types = "echo printf cd pwd read test let wait kill sleep",
            .literals = "true false",
            .prefixes = "$" },
        { .id = "makefile",
            .lineComments = { hash },
            .hashCommentsAtWordStart = true,
            .quotes = { quote("\"", "", true), quote("'", "", false) },
            .keywords = "ifeq ifneq ifdef ifndef else endif include define endef export unexport override vpath",
            .prefixes = "$",
            .lineStartTargets = true },
        { .id = "c",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .quotes = cQuotes,
            .keywords = C_KEYWORDS,
            .types = C_TYPES,
            .literals = "NULL true false",
            .preprocessor = true },
        { .id = "cpp",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .quotes = cQuotes,
            .keywords = C_KEYWORDS
            " alignas alignof and and_eq asm bitand bitor catch class compl concept consteval constexpr constinit "
            "const_cast co_await co_return co_yield decltype delete dynamic_cast explicit export final friend mutable "
            "namespace new noexcept not not_eq operator or or_eq override private protected public reinterpret_cast "
            "requires static_assert static_cast template this thread_local throw try typeid typename using virtual "
            "xor xor_eq",
            .types = C_TYPES " char8_t char16_t char32_t string vector map std auto",
            .literals = "NULL nullptr true false",
            .preprocessor = true },
        { .id = "objectivec",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .quotes = cQuotes,
            .keywords = C_KEYWORDS " self super in out inout bycopy byref oneway nonatomic atomic strong weak copy "
                                   "assign retain readonly readwrite nullable nonnull",
            .types = C_TYPES " id instancetype BOOL SEL IMP Class NSInteger NSUInteger CGFloat",
            .literals = "nil Nil NULL YES NO true false",
            .atWords = Kind::keyword,
            .preprocessor = true,
            .capitalisedTypes = true },
        { .id = "csharp",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .quotes = { quote("@\"", "\"", false, true), quote("\"", "", true), quote("'", "", true, false, true) },
            .keywords = "abstract as async await base break case catch checked class const continue default delegate "
                        "do else enum event explicit extern finally fixed for foreach get goto if implicit in init "
                        "interface internal is lock nameof namespace new operator out override params partial private "
                        "protected public readonly record ref required return sealed set sizeof stackalloc static "
                        "struct switch this throw try typeof unchecked unsafe using value var virtual volatile when "
                        "where while yield",
            .types = "bool byte char decimal double dynamic float int long nint nuint object sbyte short string uint "
                     "ulong ushort void",
            .literals = "true false null",
            .preprocessor = true,
            .capitalisedTypes = true },
        { .id = "java",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .quotes = { quote("\"\"\"", "", true, true), quote("\"", "", true), quote("'", "", true, false, true) },
            .keywords = "abstract assert break case catch class const continue default do else enum extends final "
                        "finally for goto if implements import instanceof interface native new non-sealed package "
                        "permits private protected public record return sealed static strictfp super switch "
                        "synchronized this throw throws transient try var volatile while yield",
            .types = "boolean byte char double float int long short void String Object",
            .literals = "true false null",
            .atWords = Kind::attribute,
            .capitalisedTypes = true },
        { .id = "kotlin",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .nestsComments = true,
            .quotes = { quote("\"\"\"", "", false, true), quote("\"", "", true), quote("'", "", true, false, true) },
            .keywords = "abstract actual annotation as break by catch class companion const constructor continue "
                        "crossinline data do dynamic else enum expect external final finally for fun get if import in "
                        "infix init inline inner interface internal is lateinit noinline object open operator out "
                        "override package private protected public reified return sealed set super suspend tailrec "
                        "this throw try typealias val var vararg when where while",
            .types = "Int Long Short Byte Double Float Boolean Char String Unit Any Nothing Array List Map Set",
            .literals = "true false null it",
            .atWords = Kind::attribute,
            .capitalisedTypes = true },
        { .id = "go",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .quotes = { quote("`", "", false, true), quote("\"", "", true), quote("'", "", true, false, true) },
            .keywords = "break case chan const continue default defer else fallthrough for func go goto if import "
                        "interface map package range return select struct switch type var",
            .types = "bool byte complex64 complex128 error float32 float64 int int8 int16 int32 int64 rune string uint "
                     "uint8 uint16 uint32 uint64 uintptr any comparable",
            .literals = "true false nil iota" },
        { .id = "rust",
            .lineComments = { slashes },
            .blockComments = { cBlock },
            .nestsComments = true,
            .quotes = { quote("\"", "", true, true), quote("'", "", true, false, true) },
            .keywords = "as async await break const continue crate dyn else enum extern fn for if impl in let loop "
                        "match mod move mut pub ref return self Self static struct super trait type union unsafe use "
                        "where while yield",
            .types = "i8 i16 i32 i64 i128 isize u8 u16 u32 u64 u128 usize f32 f64 bool char str String Vec Option "
                     "Result Box Rc Arc HashMap HashSet",
            .literals = "true false None Some Ok Err",
            .rustAttributes = true,
            .capitalisedTypes = true,
            .bangCalls = true },
        { .id = "ruby",
            .lineComments = { hash },
            .quotes = { quote("\"", "", true, true), quote("'", "", true, true), quote("`", "", true, true) },
            .keywords = "alias and begin BEGIN break case class def defined do else elsif end END ensure for if in "
                        "module next not or redo rescue retry return super then undef unless until when while yield "
                        "require require_relative include extend attr_accessor attr_reader attr_writer private "
                        "protected public raise puts lambda proc loop",
            .literals = "true false nil self __FILE__ __LINE__",
            .prefixes = "$@",
            .capitalisedTypes = true,
            .bangCalls = true },
        { .id = "php",
            .lineComments = { slashes, hash },
            .blockComments = { cBlock },
            .quotes = { quote("\"", "", true), quote("'", "", true) },
            .keywords = "abstract and array as break callable case catch class clone const continue declare default "
                        "do echo else elseif empty enddeclare endfor endforeach endif endswitch endwhile enum eval "
                        "exit extends final finally fn for foreach function global goto if implements include "
                        "include_once instanceof insteadof interface isset list match namespace new or print private "
                        "protected public readonly require require_once return static switch throw trait try unset "
                        "use var while xor yield",
            .types = "int float bool string void mixed object iterable never self parent",
            .literals = "true false null",
            .ignoresCase = true,
            .prefixes = "$" },
        { .id = "perl",
            .lineComments = { hash },
            .quotes = { quote("\"", "", true), quote("'", "", true) },
            .keywords = "my our local sub if elsif else unless while until for foreach do last next redo return use "
                        "require package BEGIN END and or not eq ne lt gt le ge cmp print say die warn chomp push pop "
                        "shift unshift keys values each defined undef ref bless",
            .prefixes = "$@%" },
        { .id = "r",
            .lineComments = { hash },
            .quotes = { quote("\"", "", true), quote("'", "", true) },
            .keywords = "if else repeat while function for in next break return library require switch",
            .literals = "TRUE FALSE NULL NA NaN Inf NA_integer_ NA_real_ NA_character_ T F" },
        { .id = "lua",
            .lineComments = { QStringLiteral("--") },
            .blockComments = { { QStringLiteral("--[["), QStringLiteral("]]") } },
            .quotes = { quote("[[", "]]", false, true), quote("\"", "", true), quote("'", "", true) },
            .keywords = "and break do else elseif end for function goto if in local not or repeat return then until "
                        "while",
            .literals = "true false nil self" },
        { .id = "sql",
            .lineComments = { QStringLiteral("--"), hash },
            .blockComments = { cBlock },
            .quotes = { quote("'", "", false), quote("\"", "", false) },
            .keywords = "add all alter and as asc begin between by case cast check column commit constraint create "
                        "cross database default delete desc distinct drop else end exists foreign from full grant "
                        "group having if in index inner insert intersect into is join key left like limit not offset "
                        "on or order outer primary procedure references rename replace returning revoke right "
                        "rollback schema select set table then to transaction trigger truncate union unique update "
                        "using values view when where with recursive",
            .types = "int integer bigint smallint tinyint decimal numeric float real double precision varchar char "
                     "text date time timestamp datetime interval boolean bool blob json jsonb uuid serial bigserial",
            .literals = "true false null",
            .ignoresCase = true },
    };
}

} // namespace

// Keys are canonical ids, spelled in lower case; aliases such as "js" are not found here. The
// returned hash is constant and lasts as long as the program, so pointers to its entries stay
// valid.
const QHash<QString, QHCodeLanguage> &QHCodeLanguage::table()
{
    // Initialising a function's static is thread-safe in C++: if several threads arrive first
    // together, one builds the table and the others wait. Later calls just return it, with no lock
    // needed for reading.
    static const QHash<QString, QHCodeLanguage> languages = [] {
        QHash<QString, QHCodeLanguage> built;
        for (const Description &description : descriptions()) {
            // The row is converted before the check because the key is taken from the finished
            // object.
            QHCodeLanguage language = make(description);
            // Two descriptions with one id are a mistake in the table above.
            if (built.contains(language.id))
                std::abort();
            // Inserting under an existing key would silently replace the earlier language, which
            // is why the check above has to come first.
            built.insert(language.id, std::move(language));
        }
        return built;
    }();
    return languages;
}

// Maps an alias to its canonical id, for example "h++" to "cpp" and "toml" to "ini". Keys are in
// lower case, so a name must be lowered before it is looked up. Canonical ids are not keys
// themselves: "python" is missing here, and a miss may still be a valid id in table().
const QHash<QString, QString> &QHCodeLanguage::aliases()
{
    static const QHash<QString, QString> aliasTable = [] {
        // The left side must match an id in descriptions() letter for letter, since that string is
        // what the alias resolves to. Languages without other names, such as swift, lua and css,
        // have no row.
        const QList<std::pair<const char *, const char *>> groups {
            { "python", "py python3 gyp" },
            { "javascript", "js jsx mjs cjs node" },
            { "typescript", "ts tsx mts cts" },
            { "json", "jsonc json5" },
            { "xml", "html xhtml htm svg plist rss atom xsl xsd" },
            { "bash", "sh zsh shell console ksh" },
            { "c", "h" },
            { "cpp", "c++ cc cxx hpp hh hxx h++" },
            { "objectivec", "objc obj-c objective-c mm m" },
            { "csharp", "cs c#" },
            { "java", "jsp" },
            { "kotlin", "kt kts" },
            { "go", "golang" },
            { "rust", "rs" },
            { "ruby", "rb gemspec podspec" },
            { "perl", "pl pm" },
            { "sql", "mysql postgresql postgres sqlite plsql psql" },
            { "yaml", "yml" },
            { "ini", "toml cfg conf properties" },
            { "diff", "patch" },
            { "makefile", "mk mak make" },
        };
        QHash<QString, QString> built;
        for (const auto &[id, list] : groups) {
            // Splits at spaces alone, unlike words(), so a list that is wrapped must not contain
            // newlines.
            for (const QString &alias : QString::fromUtf8(list).split(u' ', Qt::SkipEmptyParts)) {
                // An alias may belong to one language only. Without this stop, a second "m" or "h"
                // would overwrite the first, and the order of the groups would decide the winner.
                if (built.contains(alias))
                    std::abort();
                built.insert(alias, QString::fromUtf8(id));
            }
        }
        return built;
    }();
    return aliasTable;
}
