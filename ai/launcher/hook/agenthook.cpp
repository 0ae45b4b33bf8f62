/*
 * Implements the helper's two hook modes. In the first, a shell command in the agent's JSON input
 * is checked against in-place edit patterns, and a match is answered with a deny object. In the
 * second, a note file left by the IDE becomes an additional-context answer. RunAgentHook reads all
 * of stdin, picks the mode from its first argument and prints at most one compact JSON line,
 * always returning 0.
 */
#include "agenthook.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

namespace {

using TJson = nlohmann::ordered_json;

// Example: "sed -n -i s/a/b/ f" matches the first pattern, with (-\w+\s+)* skipping "-n ". Since
// case is ignored, "SED -I" matches too.
const char *const InPlacePatterns[] = {
    R"(\bsed(\.exe)?\s+(-\w+\s+)*-i\b)",
    R"(\bsed(\.exe)?\s.*--in-place)",
    R"(\bawk(\.exe)?\s.*-i\s+inplace)",
    R"(\bgawk(\.exe)?\s.*-i\s+inplace)",
    R"(\bperl(\.exe)?\s.*\s-i\S*\s)",
};

const char DenyReason[] = "In-place shell file editing (sed -i / awk inplace / perl -i) is disabled in this IDE "
                          "session because it bypasses the IDE. Use the dedicated Edit or Write tools instead.";

bool Matches(const char *Pattern, const std::string &Subject)
{
    // Each pattern is compiled for each call and freed; a pattern that fails to compile returns
    // false, so it never denies.
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code *re = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern), PCRE2_ZERO_TERMINATED,
                                   PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF, &error,
                                   &offset, nullptr);
    if (!re)
        return false;
    pcre2_match_data *md = pcre2_match_data_create_from_pattern(re, nullptr);
    // PCRE2_MATCH_INVALID_UTF lets a subject with invalid UTF-8 be searched rather than rejected.
    // A negative rc covers both no match and errors.
    const int rc = pcre2_match(re, reinterpret_cast<PCRE2_SPTR>(Subject.data()), Subject.size(), 0, 0, md, nullptr);
    pcre2_match_data_free(md);
    pcre2_code_free(re);
    return rc >= 0;
}

// Compact output; invalid UTF-8 is replaced instead of throwing, so a note with bad bytes still
// gives an answer.
std::string Dump(const TJson &J) { return J.dump(-1, ' ', false, TJson::error_handler_t::replace); }

} // namespace

bool IsInPlaceEditCommand(const std::string &Command)
{
    for (const char *p : InPlacePatterns)
        if (Matches(p, Command))
            return true;
    return false;
}

std::string PreToolUseAnswer(const std::string &Input)
{
    // Parsed without exceptions: malformed input becomes a discarded value and gives no answer.
    const TJson in = TJson::parse(Input, nullptr, false);
    if (in.is_discarded() || !in.is_object())
        return {};
    const auto tool = in.find("tool_name");
    if (tool == in.end() || !tool->is_string() || tool->get<std::string>() != "Bash")
        return {};
    std::string command;
    if (const auto ti = in.find("tool_input"); ti != in.end() && ti->is_object())
        if (const auto c = ti->find("command"); c != ti->end())
            command = c->is_string() ? c->get<std::string>() : (c->is_null() ? std::string() : Dump(*c));
    if (command.empty() || !IsInPlaceEditCommand(command))
        return {};
    TJson out = TJson::object();
    out["hookSpecificOutput"]["hookEventName"] = "PreToolUse";
    out["hookSpecificOutput"]["permissionDecision"] = "deny";
    out["hookSpecificOutput"]["permissionDecisionReason"] = DenyReason;
    return Dump(out);
}

std::string PostToolUseAnswer(const std::string &NoteFile)
{
    std::ifstream f(NoteFile, std::ios::binary);
    if (!f)
        return {};
    std::string note((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    f.close();
    // The note is deleted right after reading, even when empty, so each note is reported at most
    // once.
    std::remove(NoteFile.c_str());
    if (note.rfind("\xEF\xBB\xBF", 0) == 0)
        note.erase(0, 3);
    if (note.empty())
        return {};
    TJson out = TJson::object();
    out["hookSpecificOutput"]["hookEventName"] = "PostToolUse";
    out["hookSpecificOutput"]["additionalContext"] = note;
    return Dump(out);
}

int RunAgentHook(int Argc, char **Argv)
{
    std::ostringstream input;
    // Stdin is read in full before dispatching, also in post mode, where it is not used.
    input << std::cin.rdbuf();
    const std::string kind = Argc > 0 ? Argv[0] : "";
    std::string answer;
    if (kind == "pre")
        answer = PreToolUseAnswer(input.str());
    else if (kind == "post" && Argc > 1)
        answer = PostToolUseAnswer(Argv[1]);
    if (!answer.empty())
        std::cout << answer << '\n';
    return 0;
}
