/*
 * Holds one static table of tool definitions and renders it into two JSON shapes: a function-call
 * form with the long texts, and a compact form with the short texts under an "input_schema"
 * member. Both walk Tools() in table order. Both build each tool's parameter object through
 * Schema, and the two forms differ there in which description is used, which defaults are kept and
 * whether extra properties are shut out. AIToolNames reads the same table, so a row added to
 * Tools() appears in all three outputs at once.
 */
#include "aitooldefs.h"

#include <QJsonObject>

namespace {

// One parameter row of a tool. ItemType is null on every row that is not an array, and Schema adds
// an "items" member only when it is set.
struct TParam
{
    const char *Name;
    const char *Type;      // "string", "boolean", "integer", "number", "array"
    bool Required;
    // Schema emits this only in the function form. The one exception is max_line_length, which
    // keeps its default in the compact form too.
    QJsonValue Default;    // the function form's default (undefined: none)
    const char *Text;      // function form
    const char *Short;     // compact form
    // Schema only tests for "object", which yields the diff block schema from DiffBlockItems. Any
    // other non-null value yields items of type string.
    const char *ItemType;  // arrays of strings: "string"; diff blocks: "object"
};

// One tool row. Text feeds the function form's description and Short feeds the compact form's.
struct TTool
{
    const char *Name;
    const char *Text;
    const char *Short;
    // In the code, "strict": false goes on the function object in the function form, and
    // "additionalProperties": false goes only into the function form's schema. The compact form
    // gets neither.
    bool Strict;           // "strict": false and "additionalProperties": false
    // When false, the schema has no "required" member at all. Every list_files parameter is
    // optional, so the array would be empty anyway.
    bool RequiredList;     // list_files has no "required" member
    QList<TParam> Params;
};

// The table is a function-local static, built once on the first call, so its initialisation is
// thread-safe and every later call returns the same list. Row order here is the order of every
// output and of AIToolNames.
const QList<TTool> &Tools()
{
    // Shared marker for parameters without a default; Schema tests it with isUndefined().
    static const QJsonValue none = QJsonValue(QJsonValue::Undefined);
    // Bare literals such as false, 20 or QStringLiteral("*.*") in the Default slot convert to
    // QJsonValue, so a default keeps its JSON type. For example, search_content's max_results
    // renders as the number 20, not a string.
    static const QList<TTool> tools{
        {"ide_info",
         "Provides information about the IDE, its features, settings, and keyboard shortcuts. Use this tool when the user "
         "asks questions about how to use the IDE, find features, or understand its capabilities.",
         "Get IDE info, features, shortcuts", false, true,
         {{"keywords", "string", false, none,
           "Keywords to filter the IDE information by specific topics (e.g., 'shortcuts', 'menus', 'settings', etc.)",
           "Filter keywords", nullptr}}},
        {"status_update",
         "Report progress during tasks to user. You MUST use this during a task after every 5-10 tool calls to keep the "
         "user informed.",
         "Report progress during tasks to user. You MUST use this during a task after every 5-10 tool calls to keep the "
         "user informed.",
         false, true,
         {{"message", "string", true, none,
           "Brief plain-text progress update (e.g., 'Analyzed 15/36 calls, looking up translations next')",
           "Brief plain-text progress update (e.g., 'Analyzed 15/36 calls, looking up translations next')", nullptr}}},
        {"write_entire_file",
         "Write or completely overwrite a file with the provided content. Use this for creating new files or completely "
         "rewriting existing ones.",
         "Write/overwrite file with complete content", true, true,
         {{"filename", "string", true, none, "The file path (absolute or relative to project root)", "File path", nullptr},
          {"reason", "string", false, none, "Brief reason for writing this file", "Brief edit reason", nullptr},
          {"ends_without_newline", "boolean", false, none, "True if file should not end with newline", "End without newline", nullptr},
          {"content", "string", true, none, "Complete file content - do not truncate", "Complete file content (no truncation)", nullptr}}},
        {"apply_diff",
         "Apply precise edits to a file using search and replace blocks. Each block specifies exact content to find and "
         "replace.",
         "Edit file with search/replace blocks", true, true,
         {{"filename", "string", true, none, "The file path to edit", "File path", nullptr},
          {"reason", "string", false, none, "Brief reason for these edits", "Brief edit reason", nullptr},
          {"diff_blocks", "array", true, none, "Array of search/replace operations to apply", "Diff blocks to apply", "object"}}},
        {"search_php_symbols",
         "Searches for PHP symbol definitions (classes, methods, functions, etc.) using the IDE's code index. Looks for "
         "exact match.",
         "Find PHP symbols using code index", true, true,
         {{"symbol", "string", true, none,
           "Symbol to search for. Can be a simple name (e.g., 'functionName') or qualified (e.g., 'ClassName::methodName', "
           "'ClassName->methodName').",
           "Symbol name or qualified name", nullptr}}},
        {"search_content", "Searches for text content in project files. Can search using plain text or regular expressions.",
         "Search text in project files", true, true,
         {{"text", "string", true, none, "Text or pattern to search for in file contents.", "Text to search", nullptr},
          {"is_regex", "boolean", false, false, "Whether to treat the search text as a regular expression.", "Use regex", nullptr},
          {"case_sensitive", "boolean", false, true, "Whether the search should be case-sensitive.", "Case sensitive", nullptr},
          {"directories", "array", false, none,
           "Specific directories to search within (e.g., ['src/', 'lib/']). If not specified, searches the entire project.",
           "Directories to search", "string"},
          {"filename_patterns", "array", false, none,
           "Filename patterns to include in search using wildcards (e.g., ['*.php', '*.js', '*.html']). If not specified, "
           "searches all file types (*.*).",
           "File patterns", "string"},
          {"files", "array", false, none,
           "Specific files to search in (e.g., ['index.php', 'src/utils.js']). When specified, only these files are "
           "searched and directories/filename_patterns are ignored.",
           "Specific files (overrides dirs/patterns)", "string"},
          {"max_results", "integer", false, 20, "Maximum number of results to return.", "Max results", nullptr},
          {"max_line_length", "integer", false, 1000,
           "Maximum characters per result line (longer lines truncated around match).",
           "Max chars per line (truncated around match)", nullptr}}},
        {"read_file",
         "Reads a text file or a specified range of lines. For images (PNG, JPG, GIF, WebP) and PDFs, the content is "
         "provided for visual analysis.",
         "Read text file or line range. For images (PNG, JPG, GIF, WebP) and PDFs, provides content for visual analysis.",
         true, true,
         {{"filename", "string", true, none,
           "The name of the file to read. Can be an absolute path or relative to the project root.", "File path", nullptr},
          {"line_from", "number", false, none,
           "The starting line number to read from (1-based). If not provided, it starts from the beginning of the file.",
           "Start line (1-based)", nullptr},
          {"line_to", "number", false, none,
           "The ending line number to read to (1-based, inclusive). If not provided, it reads to the end of the file.",
           "End line (1-based)", nullptr}}},
        {"list_files", "Lists files in a directory with optional pattern matching. Useful for exploring project structure.",
         "List files with pattern matching", true, false,
         {{"path", "string", false, none,
           "Directory to list files from, relative to project root. If omitted, lists files from project root.",
           "Directory path", nullptr},
          {"pattern", "string", false, QStringLiteral("*.*"), "File pattern to filter by (e.g., '*.php', '*.js').",
           "File pattern", nullptr},
          {"filename_regex", "string", false, none,
           "Regular expression to filter file names. Use this for more advanced pattern matching than what glob patterns "
           "support.",
           "Regex filter", nullptr},
          {"recursive", "boolean", false, true, "Whether to include subdirectories in the listing.", "Include subdirectories", nullptr},
          {"max_depth", "integer", false, 5, "Maximum directory depth to search when recursive is true.", "Max depth", nullptr},
          {"max_files", "integer", false, 200, "Maximum number of files to return.", "Max files", nullptr},
          {"include_hidden", "boolean", false, false, "Whether to include hidden files.", "Include hidden files", nullptr}}},
        {"glob",
         "Searches for files using glob patterns. Supports ** for recursive directory matching, * for wildcards, and ? for "
         "single character matching. Examples: '**/*.php' finds all PHP files, 'src/**/test_*.js' finds test files under "
         "src.",
         "Find files with glob patterns", true, true,
         {{"pattern", "string", true, none,
           "Glob pattern to match files. Examples: '**/*.js' (all JS files), 'src/**/*.php' (PHP files under src), "
           "'**/config.*' (any config file), 'tests/**/test_*.py' (test files in tests).",
           "Glob pattern", nullptr},
          {"cwd", "string", false, none,
           "Working directory to search from. Can be absolute or relative to project root. Defaults to project root.",
           "Working directory", nullptr},
          {"ignore", "array", false, none,
           "Additional glob patterns for paths to ignore (e.g., ['**/node_modules/**', '**/.git/**']).",
           "Patterns to ignore", "string"},
          {"max_results", "integer", false, 100, "Maximum number of results to return.", "Max results", nullptr},
          {"case_sensitive", "boolean", false, false, "Whether the pattern matching is case-sensitive.", "Case sensitive", nullptr}}},
    };
    return tools;
}

// The diff block items of apply_diff.
QJsonObject DiffBlockItems(bool Compact)
{
    // Builds one property object, choosing the long or short description by the captured form.
    auto p = [Compact](const char *Type, const char *Text, const char *Short) {
        return QJsonObject{{QStringLiteral("type"), QString::fromLatin1(Type)},
                           {QStringLiteral("description"), QString::fromLatin1(Compact ? Short : Text)}};
    };
    // Only search_content and replace_content are required, while start_line is an optional
    // integer. Apart from the descriptions, both forms get the same object.
    return QJsonObject{
        {QStringLiteral("type"), QStringLiteral("object")},
        {QStringLiteral("properties"),
         QJsonObject{{QStringLiteral("start_line"), p("integer", "Optional hint for starting line number", "Starting line number")},
                     {QStringLiteral("search_content"), p("string", "Exact content to find (including whitespace and indentation)",
                                                          "Exact content including whitespace")},
                     {QStringLiteral("replace_content"), p("string", "Content to replace with", "Content to replace with")}}},
        {QStringLiteral("required"), QJsonArray{QStringLiteral("search_content"), QStringLiteral("replace_content")}}};
}

// Builds the JSON Schema object for one tool's parameters, filling properties and collecting the
// names of required parameters in table order.
QJsonObject Schema(const TTool &T, bool Compact)
{
    QJsonObject properties;
    QJsonArray required;
    for (const TParam &p : T.Params) {
        QJsonObject o{{QStringLiteral("type"), QString::fromLatin1(p.Type)},
                      {QStringLiteral("description"), QString::fromLatin1(Compact ? p.Short : p.Text)}};
        // Array parameters get an "items" schema. diff_blocks gets the object schema and every
        // other array gets a plain string item type.
        if (p.ItemType)
            o.insert(QStringLiteral("items"), QString::fromLatin1(p.ItemType) == u"object"
                                                  ? DiffBlockItems(Compact)
                                                  : QJsonObject{{QStringLiteral("type"), QStringLiteral("string")}});
        // Worked case for search_content. In the compact form, is_regex (false), case_sensitive
        // (true) and max_results (20) lose their defaults while max_line_length keeps 1000. In the
        // function form all four keep theirs.
        const bool withDefault = !p.Default.isUndefined() && (!Compact || QLatin1String(p.Name) == u"max_line_length");
        if (withDefault)
            o.insert(QStringLiteral("default"), p.Default);
        // QJsonObject keeps its keys sorted, so properties come out alphabetically rather than in
        // table order. Only the "required" array keeps table order.
        properties.insert(QString::fromLatin1(p.Name), o);
        if (p.Required)
            required.append(QString::fromLatin1(p.Name));
    }
    QJsonObject schema{{QStringLiteral("type"), QStringLiteral("object")}, {QStringLiteral("properties"), properties}};
    // Added even when empty: ide_info gets "required": [] because its only parameter is optional.
    if (T.RequiredList)
        schema.insert(QStringLiteral("required"), required);
    if (!Compact && T.Strict)
        schema.insert(QStringLiteral("additionalProperties"), false);
    return schema;
}

} // namespace

// Wraps each tool as {"type":"function","function":{...}} with the long description and the
// function-form schema.
QJsonArray AIToolDefinitionsFunctionForm()
{
    QJsonArray out;
    for (const TTool &t : Tools()) {
        QJsonObject f{{QStringLiteral("name"), QString::fromLatin1(t.Name)},
                      {QStringLiteral("description"), QString::fromLatin1(t.Text)},
                      {QStringLiteral("parameters"), Schema(t, false)}};
        // Strict rows get the literal value false here, never true.
        if (t.Strict)
            f.insert(QStringLiteral("strict"), false);
        out.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("function")}, {QStringLiteral("function"), f}});
    }
    return out;
}

// Emits one flat object per tool, with the short description and the compact schema under
// "input_schema". No "strict" member is added in this form.
QJsonArray AIToolDefinitionsCompactForm()
{
    QJsonArray out;
    for (const TTool &t : Tools())
        out.append(QJsonObject{{QStringLiteral("name"), QString::fromLatin1(t.Name)},
                               {QStringLiteral("description"), QString::fromLatin1(t.Short)},
                               {QStringLiteral("input_schema"), Schema(t, true)}});
    return out;
}

// Rebuilds the list from the table on every call, so each membership test elsewhere costs one pass
// over the rows.
QStringList AIToolNames()
{
    QStringList names;
    for (const TTool &t : Tools())
        names << QString::fromLatin1(t.Name);
    return names;
}
