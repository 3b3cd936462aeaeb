/*
 * Holds the calls, fields, commands and dump sections that subsystems register, and turns script
 * words into actions. Calls, fields and commands are kept sorted by name, which the binary search
 * in FindByName depends on. The compile functions look up a name, check its arguments and return a
 * problem text, or an empty string with the action set; the action runs later and reports its own
 * problems the same way. Dump walks the sections in their stored order.
 */
#include "game/scenario/ScenarioRegistry.h"

#include "engine/core/Assert.h"
#include "game/scenario/ScenarioScript.h"

#include <algorithm>

#include <tuple>

namespace openmoto {
namespace {

// Needs `entries` sorted by name. The lower bound is the first name not less than the wanted one,
// so the equality test is what tells a hit from a neighbour; a miss gives the end iterator.
template <class Entry>
auto FindByName(const std::vector<Entry>& entries, std::string_view name) {
    const auto found = std::lower_bound(
        entries.begin(), entries.end(), name,
        [](const Entry& entry, std::string_view wanted) { return entry.Name < wanted; });
    return found != entries.end() && found->Name == name ? found : entries.end();
}

/// Keeps `entries` sorted by name, whichever file registers first.
template <class Entry>
void InsertByName(std::vector<Entry>& entries, Entry entry) {
    // Checked before the insert, since a second entry of the same name would leave lookups finding
    // only one of the two.
    ENGINE_ASSERT(FindByName(entries, entry.Name) == entries.end(),
                  "a scenario name is registered twice");
    const auto place = std::lower_bound(
        entries.begin(), entries.end(), entry.Name,
        [](const Entry& existing, const std::string& wanted) { return existing.Name < wanted; });
    entries.insert(place, std::move(entry));
}

constexpr std::string_view kListHint = " (openmoto --script-help lists them; docs/scenarios.md)";

}  // namespace

std::function<void()> ScenarioCallContext::Callback(const std::string& name) const {
    if (name.empty()) {
        return {};
    }
    // The closure holds its own copies of the name and the recorder, so it can be called after
    // this context is gone. The recorder may be unset, in which case the call does nothing.
    return [called = CallbackCalled, name] {
        if (called) {
            called(name);
        }
    };
}

// Built on first use, so registrations running in the static initialisers of other files find it
// ready whatever their order.
ScenarioRegistry& ScenarioRegistry::Global() {
    static ScenarioRegistry registry;
    return registry;
}

void ScenarioRegistry::AddCall(std::string name, std::vector<ScenarioValueType> args, CallRun run) {
    InsertByName(mCalls, Call{std::move(name), std::move(args), std::move(run)});
}

void ScenarioRegistry::AddField(std::string name, ScenarioValueType type, FieldWrite write) {
    // Exactly one of the two write slots is filled; CompileSet looks at the scene one to decide
    // how the field is written.
    InsertByName(mFields, Field{std::move(name), std::move(type), std::move(write), {}});
}

void ScenarioRegistry::AddSceneField(std::string name, ScenarioValueType type,
                                     SceneFieldWrite write) {
    InsertByName(mFields, Field{std::move(name), std::move(type), {}, std::move(write)});
}

void ScenarioRegistry::AddCommand(std::string name, std::string usage, CommandCompile compile) {
    const auto builtIns = ScenarioCommandUsages();
    // Built-in commands are not in mCommands, so InsertByName alone would not notice a clash with
    // them.
    ENGINE_ASSERT(std::none_of(builtIns.begin(), builtIns.end(),
                               [&name](const ScenarioCommandUsage& c) { return c.Name == name; }),
                  "a registered command takes the name of a built-in one");
    InsertByName(mCommands, Command{std::move(name), std::move(usage), std::move(compile)});
}

const ScenarioRegistry::Command* ScenarioRegistry::FindCommand(std::string_view name) const {
    const auto found = FindByName(mCommands, name);
    return found != mCommands.end() ? &*found : nullptr;
}

std::string ScenarioRegistry::CompileCommand(const std::vector<std::string>& words,
                                             const ScenarioCallContext& context,
                                             ScenarioAction& action) const {
    const std::string& name = words.at(0);
    const Command* command = FindCommand(name);
    if (command == nullptr) {
        return "unknown command '" + name + "'" + std::string(kListHint);
    }
    // The command gets only the words after its name: "bot off" arrives as the single word "off".
    return command->Compile(std::vector<std::string>(words.begin() + 1, words.end()), context,
                            action);
}

void ScenarioRegistry::AddDumpSection(std::string key, int order, DumpRead read) {
    // A linear search, because this list is sorted by order and not by key.
    const bool taken = std::any_of(mDumpSections.begin(), mDumpSections.end(),
                                   [&key](const DumpSection& s) { return s.Key == key; });
    ENGINE_ASSERT(!taken, "a dump key is registered twice");
    DumpSection section{std::move(key), order, std::move(read)};
    const auto place =
        std::upper_bound(mDumpSections.begin(), mDumpSections.end(), section,
                         [](const DumpSection& a, const DumpSection& b) {
                             // Order decides first and the key breaks ties: two sections at 600
                             // named "a" and "b" print in that order whichever was added first.
                             return std::tie(a.Order, a.Key) < std::tie(b.Order, b.Key);
                         });
    mDumpSections.insert(place, std::move(section));
}

std::string ScenarioRegistry::Usage(const Call& call) {
    std::string usage = call.Name;
    for (const ScenarioValueType& type : call.Args) {
        usage += " <" + type.Usage() + ">";
    }
    return usage;
}

std::string ScenarioRegistry::CompileCall(const std::vector<std::string>& words,
                                          ScenarioCallContext context,
                                          ScenarioAction& action) const {
    const std::string& name = words.at(0);
    const auto call = FindByName(mCalls, name);
    if (call == mCalls.end()) {
        return "call: unknown operation '" + name + "'" + std::string(kListHint);
    }
    // `words` includes the name, so an operation with one argument needs two words. A wrong count
    // is answered with the usage line.
    if (words.size() - 1 != call->Args.size()) {
        return "usage: call " + Usage(*call);
    }
    Values args(call->Args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string problem = call->Args[i].Read(words[i + 1], args[i]);
        if (!problem.empty()) {
            return "call " + name + ": " + problem;
        }
    }
    // The operation is copied into the action, so the action does not depend on the registry's
    // list staying in place. It is mutable because the operation takes the context by non-const
    // reference.
    action = [run = call->Run, args = std::move(args), context = std::move(context),
              name]() mutable {
        const std::string problem = run(args, context);
        return problem.empty() ? problem : "call " + name + ": " + problem;
    };
    return {};
}

std::string ScenarioRegistry::CompileSet(const std::string& field, const std::string& value,
                                         ScenarioAction& action, engine::Scene* scene) const {
    const auto found = FindByName(mFields, field);
    if (found == mFields.end()) {
        return "set: unknown field '" + field + "'" + std::string(kListHint);
    }
    ScenarioValue parsed;
    if (std::string problem = found->Type.Read(value, parsed); !problem.empty()) {
        return "set " + field + ": " + problem;
    }
    // A scene field cannot be compiled without a scene. The action keeps the bare pointer and uses
    // it when it runs.
    if (found->SceneWrite) {
        if (scene == nullptr) {
            return "set " + field + ": this field lives in a scene and none was given";
        }
        action = [write = found->SceneWrite, parsed, field, scene] {
            const std::string problem = write(parsed, *scene);
            return problem.empty() ? problem : "set " + field + ": " + problem;
        };
        return {};
    }
    action = [write = found->Write, parsed, field] {
        const std::string problem = write(parsed);
        return problem.empty() ? problem : "set " + field + ": " + problem;
    };
    return {};
}

void ScenarioRegistry::Dump(engine::Scene& scene, nlohmann::ordered_json& out) const {
    for (const DumpSection& section : mDumpSections) {
        // The ordered JSON prints keys in the order they are added, so this loop fixes the order
        // of the sections in the line. A section without a value leaves no key.
        if (std::optional<nlohmann::ordered_json> value = section.Read(scene)) {
            out[section.Key] = std::move(*value);
        }
    }
}

}  // namespace openmoto
