/*
 * Provides FileSystem and Console in memory for whole-run tests. Lists registered with add_list
 * are served through LoggedInput, which wraps MemoryInput and can throw bad_alloc. Reports and
 * replacements append into the public reports map. Every open, create, replace and commit, and
 * each stream's first close, pushes a line onto log, so tests compare the run's order of steps as
 * a vector of strings.
 */
#pragma once

#include <map>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "io/platform.h"
#include "support/memory_streams.h"

namespace quorvel::test {

// Files and a console held in memory, for running the whole sequence in
// process. Every open and close is logged, so tests can see the order of the
// run's steps.
class FakeFiles final : public FileSystem {
public:
    // fail_after and error are handed to MemoryInput unchanged. npos, the default, sets no read
    // error.
    struct ListFault {
        std::size_t fail_after = std::string::npos;
        std::int32_t error = 0;
        bool out_of_memory = false;  // the first read throws std::bad_alloc
    };

    void add_list(const std::string& name, std::string bytes, ListFault fault)
    {
        // Registering a name again replaces both its bytes and its fault.
        lists_[name] = {std::move(bytes), fault};
    }
    void add_list(const std::string& name, std::string bytes)
    {
        add_list(name, std::move(bytes), ListFault{});
    }

    Opened<InputStream> open_list(const std::string& path) override
    {
        // Logged before the lookup, so a missing list still shows as "open NAME".
        log.push_back("open " + path);
        const auto found = lists_.find(path);
        if (found == lists_.end())
            return {nullptr, 1};
        const auto& [bytes, fault] = found->second;
        // The stream keeps a reference to this FakeFiles for logging its close, so it must not
        // outlive it.
        return {std::make_unique<LoggedInput>(*this, path, bytes, fault), 0};
    }

    Opened<OutputStream> open_report(const std::string& path,
                                     std::span<const InputStream* const>) override
    {
        log.push_back("create " + path);
        // The create is logged, but reports gets no entry, so tests can tell a failed create from
        // a successful one by reports.count.
        if (report_open_error != 0)
            return {nullptr, report_open_error};
        // Creating a report again empties whatever an earlier run left under that name.
        reports[path].clear();
        return {std::make_unique<ReportOutput>(*this, path), 0};
    }

    // Written in place: what the fakes check is what the run asks for.
    Opened<ReplacementFile> create_replacement(const std::string& path,
                                               std::span<const InputStream* const>,
                                               const std::string&) override
    {
        // Logged as "replace"; the commit is logged separately, and close is never logged.
        log.push_back("replace " + path);
        reports[path].clear();
        return {std::make_unique<Replacement>(*this, path), 0};
    }

    std::vector<std::string> log;
    std::map<std::string, std::string> reports;
    std::int32_t report_open_error = 0;
    std::int32_t report_write_error = 0;  // every write fails with it when set

private:
    class LoggedInput final : public InputStream {
    public:
        LoggedInput(FakeFiles& files, std::string name, const std::string& bytes, ListFault fault)
            : files_(files),
              name_(std::move(name)),
              input_(bytes, 1 << 20, fault.fail_after, fault.error),
              out_of_memory_(fault.out_of_memory)
        {
        }
        IoResult read(std::span<char> buffer) override
        {
            // Every call throws while the flag is set, the first included, so no byte of this list
            // ever reaches the run.
            if (out_of_memory_)
                throw std::bad_alloc();
            return input_.read(buffer);
        }
        std::int32_t seek(std::uint64_t offset) override { return input_.seek(offset); }
        SizeResult size() override { return input_.size(); }
        // Only the first close is logged. The destructor calls close too, so a stream destroyed
        // without being closed still logs its close at that point.
        std::int32_t close() override
        {
            if (!closed_)
                files_.log.push_back("close " + name_);
            closed_ = true;
            return 0;
        }
        ~LoggedInput() override { close(); }

    private:
        FakeFiles& files_;
        std::string name_;
        MemoryInput input_;
        bool out_of_memory_;
        bool closed_ = false;
    };

    class ReportOutput final : public OutputStream {
    public:
        ReportOutput(FakeFiles& files, std::string name) : files_(files), name_(std::move(name)) {}
        IoResult write(std::span<const char> bytes) override
        {
            // With report_write_error set, every write returns zero bytes and that error, and
            // appends nothing.
            if (files_.report_write_error != 0)
                return {0, files_.report_write_error};
            files_.reports[name_].append(bytes.data(), bytes.size());
            return {bytes.size(), 0};
        }
        std::int32_t close() override
        {
            if (!closed_)
                files_.log.push_back("close " + name_);
            closed_ = true;
            return 0;
        }
        ~ReportOutput() override { close(); }

    private:
        FakeFiles& files_;
        std::string name_;
        bool closed_ = false;
    };

    class Replacement final : public ReplacementFile {
    public:
        Replacement(FakeFiles& files, std::string name) : files_(files), name_(std::move(name)) {}
        IoResult write(std::span<const char> bytes) override
        {
            files_.reports[name_].append(bytes.data(), bytes.size());
            return {bytes.size(), 0};
        }
        std::int32_t close() override { return 0; }
        std::int32_t commit() override
        {
            files_.log.push_back("commit " + name_);
            return 0;
        }

    private:
        FakeFiles& files_;
        std::string name_;
    };

    std::map<std::string, std::pair<std::string, ListFault>> lists_;
};

class FakeConsole final : public Console {
public:
    // Every write succeeds and appends, so console output never fails a run.
    std::int32_t write(std::string_view text) override
    {
        written.append(text);
        return 0;
    }
    std::string written;
};

}  // namespace quorvel::test
