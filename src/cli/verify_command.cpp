/*
 * Implements the verify command. Register declares its options and help. Run checks the options,
 * builds a VerifyJob for the chosen image and port, runs it beside the progress line and prints
 * what the job's report holds. A port problem or a stop ends with its message. Otherwise an empty
 * difference list prints a match. A non-empty one prints a count line, up to kListedDifferences
 * words with their hex values and meaning, and the settings they touch without repeats.
 * WhatTheWordHolds maps one differing word to a setting through DescribeWordDifference and
 * FindField.
 */
#include "cli/verify_command.h"

#include <cstdio>
#include <ostream>
#include <set>

#include <CLI/CLI.hpp>

#include "actions/verify_job.h"
#include "cli/command_place.h"
#include "cli/help_format.h"
#include "cli/interrupt_guard.h"
#include "cli/progress_line.h"
#include "image/settings_block.h"
#include "text/hex_text.h"

namespace trovik::cli {
namespace {

// Enough to see what is wrong; the settings line names every setting.
constexpr std::size_t kListedDifferences = 40;


// The setting a differing program word belongs to, or what else it is.
std::string WhatTheWordHolds(const WordDifference& d, const SettingsField** setting) {
    *setting = nullptr;
    // The configuration word gets no label and no setting; the caller names it on its line
    // instead.
    if (d.configurationWord) return {};
    const WordMeaning meaning = DescribeWordDifference(d.address, d.expected, d.read);
    switch (meaning.kind) {
        // Firmware words belong to no setting, so they get no label and setting stays null.
        case WordMeaning::Kind::Firmware: return {};
        case WordMeaning::Kind::Unused: return "(the unused word between the beacon texts)";
        case WordMeaning::Kind::NotASetting: return "(high byte, not part of a setting)";
        case WordMeaning::Kind::Setting: break;
    }
    *setting = &FindField(meaning.entry->field, meaning.entry->profile);
    return QualifiedKey(**setting);
}

}  // namespace

CLI::App* VerifyCommand::Register(CLI::App& app) {
    CLI::App* command = app.add_subcommand(
        "verify", "Compare the chip with the image program would write");
    source_.AddTo(*command, "Compare the chip with this image as it is instead, with its own configuration word");
    ports_.AddTo(*command, PortOptions::PortNeeded::OrComPortIndex);
    command->footer(
        "Builds the image exactly as 'program' does and reads every program word and the configuration word "
        "back, writing nothing to the chip; lists the words that differ (address, expected, read) and the "
        "settings they belong to.\n\n" +
        ExitCodesText({{"0", "the chip holds the image"},
                       {"2", "bad usage or settings"},
                       {"3", "a template, image, trace or port problem"},
                       {"4", "the chip does not hold the image, or no chip answered"}}));
    return command;
}

int VerifyCommand::Run(CliContext& context) {
    if (!ports_.Check(context)) return kExitUsage;
    const auto image = source_.Choice(context);
    if (!image) return kExitUsage;
    CommandPlace place(context, instead_);
    VerifyJob job(place.Place(), {*image, ports_.Request("verify")});
    // A job that fails its own check is reported and ends with the code for its outcome without
    // running; port notes are only printed once the check passes.
    if (!job.Check()) {
        ReportError(context, job.Report().problem);
        return ExitCodeFor(job.Report().outcome);
    }
    for (const std::string& note : job.Report().portNotes) ReportError(context, "note: " + note);
    RunBesideProgress(context, stopRequested_, false, [&](JobObserver& observer) { job.Run(observer); });

    const VerifyReport& report = job.Report();
    const std::string& portName = report.port;
    if (report.traceProblem) ReportError(context, *report.traceProblem);
    // Every other outcome falls through, and the difference list decides what is printed and which
    // code is returned.
    if (report.outcome == JobOutcome::PortProblem || report.outcome == JobOutcome::Stopped) {
        ReportError(context, report.problem);
        return ExitCodeFor(report.outcome);
    }
    const std::vector<WordDifference>& differences = report.differences;
    if (differences.empty()) {
        context.out << "The chip on " << portName << " holds the image: all " << kProgramWordCount
                    << " words and the configuration word match.\n";
        return ExitCodeFor(report.outcome);
    }

    std::size_t words = 0;
    // Only program words are counted; the configuration word gets its own phrase.
    for (const auto& d : differences) words += d.configurationWord ? 0 : 1;
    context.out << "The chip on " << portName << " does not hold the image: ";
    if (words > 0) context.out << words << (words == 1 ? " word differs" : " words differ");
    // Only the last difference is tested for the configuration word, so the job is expected to put
    // it last. Example: 3 program words plus the configuration word print "3 words differ and the
    // configuration word differs".
    if (differences.back().configurationWord) context.out << (words > 0 ? " and " : "") << "the configuration word differs";
    context.out << ".\n";

    std::vector<const SettingsField*> settingsThatDiffer;
    std::set<const SettingsField*> seen;
    std::size_t listed = 0;
    for (const auto& d : differences) {
        const SettingsField* setting = nullptr;
        const std::string holds = WhatTheWordHolds(d, &setting);
        // insert(...).second is true only the first time a field is seen, so settingsThatDiffer
        // keeps first-seen order without repeats.
        if (setting && seen.insert(setting).second) settingsThatDiffer.push_back(setting);
        // Past the limit the loop continues rather than breaking, so settings of unlisted words
        // are still collected. Example: 50 differences list 40 lines, then "... and 10 more".
        if (listed == kListedDifferences) continue;
        ++listed;
        context.out << "  " << (d.configurationWord ? "configuration word" : "word " + std::to_string(d.address)) << " ("
                    << HexWord(static_cast<unsigned>(d.address)) << "): expected " << HexWord(d.expected) << ", read "
                    << HexWord(d.read) << (holds.empty() ? "" : "  " + holds) << "\n";
    }
    if (differences.size() > listed) context.out << "  ... and " << differences.size() - listed << " more\n";
    if (!settingsThatDiffer.empty()) {
        context.out << "Settings that differ:";
        for (const SettingsField* field : settingsThatDiffer) context.out << ' ' << QualifiedKey(*field);
        context.out << "\n";
    }
    // A chip that did not answer is reported on standard output together with the differences; the
    // settle hint is given only when the chip answered.
    if (report.presence != ChipPresence::Answers)
        context.out << NoChipMessage(report.presence, portName) << "\n";
    else if (!report.settleHint.empty())
        ReportError(context, report.settleHint);
    return ExitCodeFor(report.outcome);
}

}  // namespace trovik::cli
