#pragma once
// The AI tool set as the AI sees it: the nine tool definitions every request
// that may use tools carries, in two forms with the same tools in the same
// order (ide_info, status_update, write_entire_file, apply_diff,
// search_php_symbols, search_content, read_file, list_files, glob).
#include <QJsonArray>
#include <QStringList>

// {"type": "function", "function": {"name", "description", "parameters"}};
// "strict": false and "additionalProperties": false on all but the first two.
QJsonArray AIToolDefinitionsFunctionForm();
// {"name", "description", "input_schema"} with the shorter texts.
QJsonArray AIToolDefinitionsCompactForm();
// The tool names in order.
QStringList AIToolNames();
