#include "corpus_run.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <map>
#include <memory>
#include <utility>

#include "paths.h"
#include "platform/error.h"
#include "platform/file_handle.h"
#include "platform/folders.h"
#include "platform/code_page.h"
#include "platform/process.h"
#include "installation_check.h"
#include "source_alignment.h"
#include "source_files.h"
#include "tag_file.h"
#include "tag_group.h"
#include "tagger_batch.h"
#include "transfer/stream_transfer.h"

namespace lexmora {

std::string CorpusRunHost::ShortDate() { return ShortDateText(); }

namespace {

namespace fs = std::filesystem;
using End = CorpusRunOutcome::End;

constexpr const char* kTaggerNotFound = "TreeTagger path not found!";
constexpr const char* kTargetMissing = "Check target directory! It does not exist!";
constexpr const char* kProceedQuestion =
    "Tagging and recombining could take several minutes. Do you really want to proceed?";
// A run that must not start as things are (see CorpusRunOutcome::refused).
class RunRefused : public Error {
 public:
  using Error::Error;
};

constexpr const char* kSourceWouldBeReplaced =
    "The tagged lists would replace the source texts: the target folder is the source "
    "folder. Choose another target folder, or check \"Save tagged files in subdirectory "
    "(recommended)\".";

// Files being tagged, a file or a group of files on a thread of its own, at most
// `places` at once. A place is free as soon as its tagger has ended; the verdicts wait to
// be taken, in the order the files were started.
class TaggingPlaces {
 public:
  explicit TaggingPlaces(std::size_t places) : places_(places) {}
  ~TaggingPlaces() {
    for (Task& task : tasks_) task.done.wait();  // before the tasks they write go
  }
  TaggingPlaces(const TaggingPlaces&) = delete;
  TaggingPlaces& operator=(const TaggingPlaces&) = delete;

  bool HasFreePlace() {
    std::lock_guard lock(mutex_);
    return running_ < places_;
  }
  void Start(std::function<std::vector<TaggingVerdict>()> work) {
    std::lock_guard lock(mutex_);
    Task* task = &tasks_.emplace_back();  // a deque keeps its elements where they are
    try {
      task->done = std::async(std::launch::async, [this, task, work = std::move(work)] {
        std::vector<TaggingVerdict> verdicts;
        try {
          verdicts = work();
        } catch (...) {
          task->failure = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        task->verdicts = std::move(verdicts);
        task->ended = true;
        --running_;
        changed_.notify_all();
      });
    } catch (...) {  // no thread to be had
      tasks_.pop_back();
      throw;
    }
    ++running_;
  }
  // The verdicts of the earliest work started and not yet taken, once its tagger has ended.
  std::optional<std::vector<TaggingVerdict>> TakeEarliestIfEnded() {
    std::unique_lock lock(mutex_);
    if (tasks_.empty() || !tasks_.front().ended) return std::nullopt;
    Task task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task.done.wait();
    if (task.failure) std::rethrow_exception(task.failure);
    return std::move(task.verdicts);
  }
  // Waits until the earliest file's tagger has ended or, when more may start, a place is
  // free; at once when no file is being tagged.
  void Wait(bool moreMayStart) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] {
      return tasks_.empty() || tasks_.front().ended || (moreMayStart && running_ < places_);
    });
  }

 private:
  struct Task {
    std::future<void> done;  // ready once the thread has finished with the task
    std::vector<TaggingVerdict> verdicts;
    std::exception_ptr failure;
    bool ended = false;
  };
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::size_t places_;
  std::size_t running_ = 0;
  std::deque<Task> tasks_;
};

bool SameFolder(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::equivalent(PathFromUtf8(a), PathFromUtf8(b), ec);
}

struct TaggedList {
  std::string path;
  TextForm sourceForm;  // the text is written in its source's form
  std::string file;     // its source's name below SOURCE
};

// A source's output in a folder: the name below SOURCE ("briefe/b.txt", "/" between
// folders) in the system's spelling of paths.
std::string In(const std::string& folder, const std::string& file) { return JoinPath(folder, NativePath(file)); }


class CorpusRun {
 public:
  CorpusRun(const CorpusRunInputs& inputs, CorpusRunHost& host) : in_(inputs), host_(host) {}

  CorpusRunOutcome Run() {
    if (!PassChecks()) return outcome_;
    host_.ClearCancel();
    host_.RunStarted(in_);
    bool started = false;
    try {
      Start();
      started = true;
      const bool together = Recombining() && in_.recombineAsListsCome;
      if (together) StartRecombining(in_.files);
      RemoveOutputsOfGoneSources();
      if (!TaskOne()) {
        if (!givenUp_.empty()) throw Error(givenUp_);
        return End(End::kCancelled);
      }
      batch_->Remove();
      batch_.reset();
      if (!Recombining()) return End(End::kDone);
      if (!together && !TaskTwo()) return End(End::kCancelled);
      return End(End::kDone);
    } catch (const std::exception& error) {
      // Files written so far stay.
      if (batch_) batch_->Remove();
      ReleaseFolders();
      outcome_.end = End::kFailed;
      outcome_.error = error.what();
      outcome_.errorInEnglish = EnglishText(error);
      outcome_.refused = !started && dynamic_cast<const RunRefused*>(&error) != nullptr;
      host_.RunEnded(outcome_);
      return outcome_;
    }
  }

 private:
  bool Recombining() const { return in_.mode == RunMode::kRecombining; }
  fs::path Source(const std::string& name) const { return PathFromUtf8(In(in_.sourceFolder, name)); }
  fs::path DatedParent() const { return PathFromUtf8(in_.datedFoldersInTarget ? in_.targetFolder : in_.sourceFolder); }
  std::string DayFolder(const char* prefix) const {
    return JoinPath(Utf8Path(DatedParent()), prefix + RunStampFrom(in_.stamp.empty() ? host_.ShortDate() : in_.stamp));
  }

  bool PassChecks() {
    if (in_.files.empty()) return false;
    if (!IsExistingFile(in_.taggerPath)) {
      host_.ShowError(host_.CheckFailedWords(RunCheck::kTaggerNotFound, in_));
      return false;
    }
    if (!IsExistingFolder(in_.targetFolder)) {
      host_.ShowError(host_.CheckFailedWords(RunCheck::kTargetMissing, in_));
      return false;
    }
    if (in_.checkInstallationFirst) {
      if (const std::string missing = MissingInstallationFile(in_.taggerPath, in_.templatePath); !missing.empty()) {
        host_.ShowError(missing);
        return false;
      }
    }
    targetWasSource_ = SameFolder(in_.targetFolder, in_.sourceFolder);
    if (!in_.listsInSubfolder && targetWasSource_) {
      host_.ShowError(host_.CheckFailedWords(RunCheck::kSourceWouldBeReplaced, in_));
      return false;
    }
    if (const std::string clash = OutputThatIsASource(); !clash.empty()) {
      host_.ShowError(clash);
      return false;
    }
    if (host_.AskQuestion(kProceedQuestion) == BoxAnswer::kNo) {
      outcome_.end = End::kDeclined;
      return false;
    }
    return true;
  }

  // An output that is one of the source texts under another name (a hard link, a
  // symbolic link, a folder reached twice), whatever the folders look like. Outputs
  // replace their folder entries and so could not harm a source, but a run that would
  // put its lists in place of its texts is a mistake the user must hear of.
  std::string OutputThatIsASource() const {
    // The day's folders count where the run may share them; a run with folders of its
    // own writes into new ones.
    const bool newFolders = in_.datedFolders == CorpusRunInputs::DatedFolders::kNewForEachRun;
    std::string listFolder;
    if (!in_.listsInSubfolder) listFolder = in_.targetFolder;
    if (!newFolders && in_.listsInSubfolder) listFolder = DayFolder("tagged_cl_");
    std::vector<std::string> outputs = in_.recordFiles;
    if (!listFolder.empty()) {
      for (const std::string& name : ListFolderOutputs()) outputs.push_back(In(listFolder, name));
    }
    if (!newFolders) {
      for (const std::string& name : in_.files) outputs.push_back(In(DayFolder("tagged_plaintext_"), TextNameOf(name)));
    }
    return SourceAmong(outputs);
  }

  // The names the run writes into its list folder: the lists and the host's records.
  std::vector<std::string> ListFolderOutputs() const {
    std::vector<std::string> names = in_.files;
    names.insert(names.end(), in_.recordNamesBesideLists.begin(), in_.recordNamesBesideLists.end());
    return names;
  }

  // The message for the first output that is a source text, or "".
  std::string SourceAmong(const std::vector<std::string>& outputs) const {
    std::map<FileId, std::string> sources;
    for (const std::string& name : in_.files) {
      if (const auto id = FileIdOf(Source(name))) sources.emplace(*id, name);
    }
    for (const std::string& output : outputs) {
      const auto id = FileIdOf(PathFromUtf8(output));
      if (!id || !sources.contains(*id)) continue;
      return "The output " + output + " is the source text " + In(in_.sourceFolder, sources[*id]) +
             " under another name: the run would replace it. Choose another target folder.";
    }
    return {};
  }

  // Once a folder is held, what it is decides, not what its path named when the run was
  // checked: a folder switched for a link to the sources in between is found here,
  // before anything is written into it.
  void RefuseSourcesIn(const HeldFolder& folder, const std::vector<std::string>& names) const {
    if (FileIdOf(PathFromUtf8(in_.sourceFolder)) == folder.Id()) {
      throw RunRefused("The folder " + Utf8Path(folder.Path()) + " is the source folder " + in_.sourceFolder +
                       ": the run would write among the source texts. Choose another target folder.");
    }
    std::vector<std::string> outputs = in_.recordFiles;
    for (const std::string& name : names) outputs.push_back(In(Utf8Path(folder.Path()), name));
    if (const std::string clash = SourceAmong(outputs); !clash.empty()) throw RunRefused(clash);
  }

  // "", "_2", "_3" ...: the number of a dated folder of the day after the first.
  static std::string NumberSuffix(int number) {
    std::string suffix;
    if (number > 1) suffix = '_' + std::to_string(number);
    return suffix;
  }

  // A dated folder held for this run: a claim inside it keeps every other live run
  // (window or command line) from writing into it or deleting it meanwhile, and the
  // folder is written through the handle taken when it was claimed.
  struct DatedFolder {
    std::string path;
    int number = 1;
    std::unique_ptr<ClaimedFile> claim;
    std::unique_ptr<HeldFolder> held;
  };

  // The day's folder of that kind, from the given number on ("_2", "_3" ...): for the
  // window the one all day, for a plain command-line run a new one each run. A folder
  // that a live run holds, or a file in the folder's place, passes to the next number,
  // except for a stamped run, which must have exactly its folder. A folder that cannot
  // be had ends the run.
  DatedFolder ClaimDatedFolder(const char* prefix, int firstNumber) const {
    using DatedFolders = CorpusRunInputs::DatedFolders;
    const std::string base = DayFolder(prefix);
    const bool exactly = in_.datedFolders == DatedFolders::kExactlyTheStamped;
    for (int number = firstNumber;; ++number) {
      const std::string folder = base + NumberSuffix(number);
      const fs::path path = PathFromUtf8(folder);
      std::error_code ec;
      const bool created = CreateFolderIn(path.parent_path(), path.filename(), ec);
      if (!created && EntryIn(path.parent_path(), path.filename(), true).type != fs::file_type::directory) {
        // A file or a dangling link in the way.
        if (!ec && !exactly) continue;
        throw ec ? CannotCreateError(path, ec) : CannotCreateError(path, std::string("It is not a folder."));
      }
      if (!created && in_.datedFolders == DatedFolders::kNewForEachRun) continue;
      // Held before it is claimed, so that the claim is made through the folder's handle.
      auto held = std::make_unique<HeldFolder>(path);
      if (auto claim = ClaimedFile::TryClaim(path / in_.claimName)) return {folder, number, std::move(claim), std::move(held)};
      if (exactly) {
        throw RunRefused("The folder " + folder + " is in use by another run that is still going on (it holds " +
                    in_.claimName + " there): wait for that run to end.");
      }
    }
  }

  void ReleaseFolders() {
    std::vector<DatedFolder*> folders = {&listFolder_, &textFolder_};
    for (auto& [format, folder] : formatFolders_) folders.push_back(&folder);
    for (DatedFolder* folder : folders) {
      if (folder->claim) folder->claim->Remove();
      folder->claim.reset();
    }
    if (targetClaim_) targetClaim_->Remove();
    targetClaim_.reset();
  }

  void Start() {
    RefuseIrregularInstallationFiles(in_.taggerPath, in_.templatePath);
    switch (in_.taggerEncoding) {
      case EncodingChoice::kAnsi: tagger_.encoding = TextEncoding::Ansi; break;
      case EncodingChoice::kUtf8: tagger_.encoding = TextEncoding::Utf8; break;
      case EncodingChoice::kAuto:
        tagger_.encoding = ParameterFileEncoding(PathFromUtf8(ParameterFileOf(in_.taggerPath)));
        outcome_.taggerEncodingFound = true;
        break;
    }
    tagger_.sourceChoice = in_.sourceEncoding;
    tagger_.perlFolder = PathFromUtf8(PerlFolderForBatch(in_.perlPlaces ? *in_.perlPlaces : SystemPerlPlaces()));
    tagger_.paragraphMarks = in_.keepParagraphs;
    tagger_.failListsThatStopEarly = in_.failListsThatStopEarly;
    outcome_.taggerEncoding = tagger_.encoding;
    batch_ = WriteTaggerBatch(in_.taggerPath, in_.language, in_.templatePath);
    if (!batch_) throw Error("No tagger batch for the language \"" + in_.language + "\"");
    // The folders the run writes into, or makes its dated folders in, are held from now
    // on: whatever becomes of their paths, the run writes where they were.
    outputFolder_ = in_.targetFolder;
    if (Recombining() || in_.listsInSubfolder) {
      heldFolders_.push_back(std::make_unique<HeldFolder>(DatedParent()));
      // The command line's dated folders go into the source folder only when the user
      // named it as the target, never because a path was switched since the checks.
      if (in_.datedFoldersInTarget && !targetWasSource_) RefuseSourcesIn(*heldFolders_.back(), {});
    }
    if (in_.listsInSubfolder) {
      listFolder_ = ClaimDatedFolder("tagged_cl_", 1);
      outputFolder_ = listFolder_.path;
      RefuseSourcesIn(*listFolder_.held, ListFolderOutputs());
    } else {
      heldFolders_.push_back(std::make_unique<HeldFolder>(PathFromUtf8(in_.targetFolder)));
      RefuseSourcesIn(*heldFolders_.back(), ListFolderOutputs());
      // A stamped run with its lists in the target claims the target itself, so a second
      // run of the stamp there is refused as it is for a dated folder.
      if (in_.datedFolders == CorpusRunInputs::DatedFolders::kExactlyTheStamped) {
        targetClaim_ = ClaimedFile::TryClaim(PathFromUtf8(in_.targetFolder) / in_.claimName);
        if (!targetClaim_) {
          throw RunRefused("The folder " + in_.targetFolder + " is in use by another run that is still going on (it holds " +
                           in_.claimName + " there): wait for that run to end.");
        }
      }
    }
    outcome_.listFolder = outputFolder_;
    HoldSubfolders(outputFolder_, in_.files, true);
    RefuseUnwritableOutputFolders();
    // What runs killed before left: in the folders this run writes, and the copies
    // converted for the tagger.
    RemoveTemporaryFilesOfEndedProcesses(PathFromUtf8(outputFolder_));
    RemoveTemporaryFilesOfEndedProcesses(DatedParent());
    try {
      RemoveTemporaryFilesOfEndedProcesses(UserTemporaryFolder(), LeftoverRule::kAtOnce);
    } catch (const Error&) {
      // No folder of the user's to clear: a copy is needed only for some sources, and
      // making it tells why it cannot be.
    }
  }

  // Every folder the run will write is tried before the first file is tagged, so that a
  // folder that cannot be written ends the run at once with the error its first write
  // would give, not after hours of tagging. The dated folders the run claims are tried
  // by their claims; here the lists' target, and the folders that recombining makes only
  // after tagging (made and removed again, so that a run cancelled while tagging leaves
  // none).
  void RefuseUnwritableOutputFolders() const {
    const fs::path firstName = PathFromUtf8(NativePath(in_.files.front())).filename();
    // A folder that cannot be written is told as its first file's write would tell it.
    const auto refuseUnwritable = [](const fs::path& folder, const fs::path& firstFile) {
      if (!IsWritableFolder(folder)) FileReplacement probe(folder / firstFile);
    };
    if (!in_.listsInSubfolder) refuseUnwritable(PathFromUtf8(outputFolder_), firstName);
    if (!Recombining() || in_.recombineAsListsCome) return;
    for (const OutputFormat format : in_.formats) {
      const fs::path folder = PathFromUtf8(DayFolder(FolderPrefixOf(format).c_str()) + NumberSuffix(listFolder_.number));
      std::error_code ec;
      if (CreateFolderIn(folder.parent_path(), folder.filename(), ec)) {
        fs::remove(folder, ec);
      } else if (ec) {
        throw CannotCreateError(folder, ec);
      } else if (EntryIn(folder.parent_path(), folder.filename(), true).type == fs::file_type::directory) {
        refuseUnwritable(folder, PathFromUtf8(OutputNameOf(format, Utf8Path(firstName))));
      }
    }
  }

  // Up to `jobs` files (or groups of files) are tagged at once, and a tagger that ends
  // frees its place at once, before its result is taken and while an earlier file may
  // still be tagged (up to 16 times `jobs` calls ahead). The results are taken in
  // file-list order, so progress, the list of tagged files and the messages come as in a
  // run of one.
  bool TaskOne() {
    host_.TaskStarted(RunTask::kTagging, static_cast<int>(in_.files.size()), outputFolder_);
    const std::size_t count = in_.files.size();
    const std::size_t jobs = in_.jobs < 1 ? 1 : static_cast<std::size_t>(in_.jobs);
    TaggingPlaces places(jobs);
    std::size_t next = 0;  // the first file not started (or skipped) yet
    std::deque<TaggingVerdict> taken;  // of a group's files after the one in turn
    // The groups from `next` on, up to the next file tagged before; planned again for the
    // files not started yet when the first group's cost is measured, or grouping ends.
    std::deque<std::size_t> plan;
    bool planMeasured = false, planGrouped = false;
    std::size_t largestGroup = 1;  // of all plans: how far ahead files may start
    const auto nextGroup = [&] {
      const std::optional<CallCost> cost = MeasuredCost();
      if (plan.empty() || (cost && !planMeasured) || (planGrouped && !groupsWork_)) {
        const std::vector<std::size_t> groups = PlanFrom(next, jobs, cost);
        plan.assign(groups.begin(), groups.end());
        planMeasured = cost.has_value();
        planGrouped = *std::ranges::max_element(plan) > 1;
        largestGroup = std::max(largestGroup, *std::ranges::max_element(plan));
      }
      const std::size_t size = plan.front();
      plan.pop_front();
      return size;
    };
    const auto mayStart = [&](std::size_t taking) {
      return next < count && next < taking + 16 * jobs * largestGroup && !in_.alreadyTagged.contains(in_.files[next]) &&
             !host_.CancelRequested() && givenUp_.empty();
    };
    // Starts what may start while the file's tagger runs, then takes its verdict. False
    // when the file was never started (a cancel came first).
    const auto takeInTurn = [&](std::size_t index) {
      for (;;) {
        if (!taken.empty()) {
          TakeVerdict(std::move(taken.front()), index);
          taken.pop_front();
          return true;
        }
        while (mayStart(index) && places.HasFreePlace()) {
          std::vector<std::string> files(in_.files.begin() + static_cast<std::ptrdiff_t>(next),
                                         in_.files.begin() + static_cast<std::ptrdiff_t>(next + nextGroup()));
          next += files.size();
          places.Start([this, files = std::move(files)] { return TagFiles(files); });
        }
        if (next <= index) return false;
        if (std::optional<std::vector<TaggingVerdict>> verdicts = places.TakeEarliestIfEnded()) {
          taken.assign(std::make_move_iterator(verdicts->begin()), std::make_move_iterator(verdicts->end()));
          TellGroupsGivenUp();
          continue;
        }
        const bool more = mayStart(index);
        host_.RunBlocking([&] { places.Wait(more); });
      }
    };
    for (std::size_t i = 0; i < count; ++i) {
      if (in_.alreadyTagged.contains(in_.files[i]) && next == i) {
        SkipTagged(i);
        ++next;
        continue;
      }
      if (!takeInTurn(i)) return false;  // cancelled with nothing in hand
      if (host_.CancelRequested() || !givenUp_.empty()) {
        // The files in hand are finished, and what became of them is told.
        for (std::size_t j = i + 1; j < next; ++j) takeInTurn(j);
        return false;
      }
      host_.ProcessEvents();
    }
    return true;
  }

  // The groups of the files from `first` up to the next one tagged before (PlanGroups).
  std::vector<std::size_t> PlanFrom(std::size_t first, std::size_t jobs, const std::optional<CallCost>& cost) {
    std::size_t end = first;
    while (end < in_.files.size() && !in_.alreadyTagged.contains(in_.files[end])) ++end;
    const std::size_t perCall = in_.filesPerCall < 0 ? 1 : static_cast<std::size_t>(in_.filesPerCall);
    if (perCall == 1 || !groupsWork_) return std::vector<std::size_t>(end - first, 1);
    if (sourceSizes_.empty()) {
      for (const std::string& file : in_.files) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(Source(file), ec);
        sourceSizes_.push_back(ec ? 0 : size);
      }
    }
    return PlanGroups({sourceSizes_.begin() + static_cast<std::ptrdiff_t>(first),
                       sourceSizes_.begin() + static_cast<std::ptrdiff_t>(end)},
                      perCall, jobs, cost);
  }

  // The cost of a call, once a group has told it.
  std::optional<CallCost> MeasuredCost() {
    std::lock_guard lock(callCostMutex_);
    return callCost_;
  }

  // Tags the files: a group in one call, or where the group cannot be cut into lists, its
  // halves (then the failing text is named in the tagger's own words alone, and the others
  // are kept). On a thread of its own.
  std::vector<TaggingVerdict> TagFiles(const std::vector<std::string>& files) {
    const fs::path taggerFolder = PathFromUtf8(TaggerFolder(in_.taggerPath));
    std::vector<std::optional<TaggingVerdict>> grouped(files.size());
    if (files.size() > 1 && groupsWork_) {
      std::vector<GroupText> texts;
      for (const std::string& file : files) texts.push_back({Utf8Path(Source(file)), In(outputFolder_, file)});
      GroupVerdicts group = TagGroup(batch_->Path(), taggerFolder, texts, in_.timeLimit, tagger_, runMark_);
      grouped = std::move(group.texts);
      if (group.cost) {
        std::lock_guard lock(callCostMutex_);
        if (!callCost_) callCost_ = group.cost;  // the first group's, as the plan was made
      }
      if (group.markersNotPassed && groupsWork_.exchange(false)) {
        std::lock_guard lock(groupsGivenUpMutex_);
        groupsGivenUp_ = group.failed;
      }
      if (!group.failed.empty() && !group.markersNotPassed && files.size() > 2) {
        // Tried again in halves, down to texts alone: a text that fails a large group
        // costs a few calls, not one for each text of it, and its failure is still told
        // in the tagger's words.
        const auto middle = files.begin() + static_cast<std::ptrdiff_t>(files.size() / 2);
        std::vector<TaggingVerdict> verdicts = TagFiles({files.begin(), middle});
        std::vector<TaggingVerdict> rest = TagFiles({middle, files.end()});
        verdicts.insert(verdicts.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
        return verdicts;
      }
    }
    std::vector<TaggingVerdict> verdicts;
    for (std::size_t i = 0; i < files.size(); ++i) {
      verdicts.push_back(grouped[i] ? std::move(*grouped[i])
                                    : TagFile(batch_->Path(), taggerFolder, Utf8Path(Source(files[i])),
                                              In(outputFolder_, files[i]), in_.timeLimit, tagger_, false));
    }
    return verdicts;
  }

  // Told once, when the first group found that the tagger keeps no marker lines.
  void TellGroupsGivenUp() {
    std::string why;
    {
      std::lock_guard lock(groupsGivenUpMutex_);
      why = std::exchange(groupsGivenUp_, {});
    }
    if (!why.empty()) {
      host_.GroupsGivenUp(why + ": it does not pass tag lines through (is -sgml missing from the template?), "
                                "so each text goes in a call of its own");
    }
  }

  // A list of an earlier run that stands: recombined again unless its text stands too.
  void SkipTagged(std::size_t index) {
    const std::string list = In(outputFolder_, in_.files[index]);
    host_.FileSkipped(static_cast<int>(index), list);
    if (in_.mode == RunMode::kRecombining && !in_.textsStanding.contains(in_.files[index])) {
      TextForm form;
      try {
        form = ScanSource(Source(in_.files[index]), in_.sourceEncoding).form;
      } catch (const Error&) {
      }
      ListToRecombine({list, form, in_.files[index]}, index);
    }
  }

  // A list tagged now or standing from before: recombined at once when the run does so
  // as lists come, else kept for the second task.
  void ListToRecombine(TaggedList list, std::size_t index) {
    if (recombiner_) {
      RecombineList(list, index);
    } else {
      taggedLists_.push_back(std::move(list));
    }
  }

  // The lists and texts that an earlier run made of sources that are gone since.
  void RemoveOutputsOfGoneSources() {
    if (in_.sourcesGone.empty()) return;
    // A run that does not recombine holds no text folder: the one of its list folder is
    // claimed for the removal, unless a live run holds it.
    std::string textFolder = textFolder_.path;
    std::unique_ptr<ClaimedFile> textClaim;
    if (textFolder.empty()) {
      const std::string folder = DayFolder("tagged_plaintext_") + NumberSuffix(listFolder_.number);
      if (IsExistingFolder(folder) && (textClaim = ClaimedFile::TryClaim(PathFromUtf8(folder) / in_.claimName))) {
        textFolder = folder;
      }
    }
    HoldSubfolders(outputFolder_, in_.sourcesGone, false);
    if (!textFolder.empty()) {
      std::vector<std::string> texts;
      for (const std::string& name : in_.sourcesGone) texts.push_back(TextNameOf(name));
      HoldSubfolders(textFolder, texts, false);
    }
    for (const auto& [format, folder] : formatFolders_) HoldSubfolders(folder.path, in_.sourcesGone, false);
    for (const std::string& name : in_.sourcesGone) {
      bool removed = true;
      if (!RemoveOutput(outputFolder_, name)) removed = false;
      if (!textFolder.empty() && !RemoveOutput(textFolder, TextNameOf(name))) removed = false;
      for (const auto& [format, folder] : formatFolders_) {
        if (!RemoveOutput(folder.path, OutputNameOf(format, name))) removed = false;
      }
      host_.SourceGone(name, removed);
    }
    if (textClaim) textClaim->Remove();
  }

  void TakeVerdict(TaggingVerdict verdict, std::size_t index) {
    const std::string list = In(outputFolder_, in_.files[index]);
    verdict.failure.file = in_.files[index];
    host_.FileDone(static_cast<int>(index), verdict);
    if (verdict.malformed > 0) {
      outcome_.losses.push_back(
          {in_.files[index], RunTask::kTagging, verdict.malformed, verdict.sourceForm.encoding, true});
      host_.CharactersNotHeld(outcome_.losses.back());
    }
    if (verdict.unrepresentable > 0) {
      outcome_.losses.push_back({in_.files[index], RunTask::kTagging, verdict.unrepresentable, tagger_.encoding});
      host_.CharactersNotHeld(outcome_.losses.back());
    }
    if (verdict.tagged) {
      ++outcome_.filesTagged;
      host_.FileTagged(static_cast<int>(index), list);
      ListToRecombine({list, verdict.sourceForm, in_.files[index]}, index);
    } else if (host_.EndNowRequested()) {
      // Its tagger was ended by the request: the file is neither tagged nor failed.
      outcome_.filesStopped.push_back(in_.files[index]);
    } else {
      outcome_.failures.push_back(verdict.failure);
      host_.FileFailed(RunTask::kTagging, static_cast<int>(index), verdict.failure);
      NoteFailureReason(verdict.failure.ReasonInEnglish());
    }
  }

  // The first files' failures: when as many as the run allows all failed for one
  // reason, the rest would too, and the run stops once the files in hand are done.
  void NoteFailureReason(const std::string& reason) {
    if (in_.stopAfterSameFailures <= 0 || outcome_.filesTagged > 0) return;
    const auto same = [&](const FileFailure& failure) { return failure.ReasonInEnglish() == reason; };
    const auto count = std::ranges::count_if(outcome_.failures, same);
    if (count == static_cast<long>(outcome_.failures.size()) && count == in_.stopAfterSameFailures) {
      givenUp_ = "The first " + std::to_string(count) + " files all failed the same way (" + reason +
                 "): the run stops, as the others would too. Check the tagger installation.";
    }
  }

  // The first lists recombined as they come: when as many as the run allows all failed
  // for their tags, the tagger's parameter file is another tagset's, and the rest would
  // fail too after being tagged for nothing.
  void NoteTagsNotTheTables() {
    if (in_.stopAfterSameFailures <= 0 || !in_.recombineAsListsCome || outcome_.listsRecombined > 0) return;
    const auto count = std::ranges::count_if(outcome_.failures, &FileFailure::tagsNotTheTables);
    if (count == static_cast<long>(outcome_.failures.size()) && count == in_.stopAfterSameFailures) {
      givenUp_ = "The first " + std::to_string(count) + " lists all failed for their tags, which are not the "
                 "table's: the run stops, as the others would too. Check the tagger's parameter file.";
    }
  }

  bool Writes(OutputFormat format) const { return std::ranges::find(in_.formats, format) != in_.formats.end(); }

  // Claims the folder of each output for the outputs of these lists and prepares the
  // table's rules.
  void StartRecombining(const std::vector<std::string>& files) {
    if (!in_.recombineAsListsCome) outcome_.lastTask = RunTask::kRecombining;
    for (const OutputFormat format : in_.formats) {
      // Numbered as the list folder where it can be, so the folders of a run go together.
      DatedFolder folder = ClaimDatedFolder(FolderPrefixOf(format).c_str(), listFolder_.number);
      std::vector<std::string> outputs;
      for (const std::string& name : files) outputs.push_back(OutputNameOf(format, name));
      RefuseSourcesIn(*folder.held, outputs);
      RemoveTemporaryFilesOfEndedProcesses(PathFromUtf8(folder.path));
      HoldSubfolders(folder.path, files, true);
      if (format == OutputFormat::kText) {
        outcome_.textFolder = folder.path;
        textFolder_ = std::move(folder);
      } else {
        outcome_.formatFolders[format] = folder.path;
        formatFolders_.emplace_back(format, std::move(folder));
      }
    }
    recombiner_ = std::make_unique<Recombiner>(in_.rows, in_.options, in_.keepParagraphs);
    // A list of another tagset fails before anything of it is written.
    const TagCheck check = [allow = in_.allowUnknownTags](const TagTally& tags) {
      if (!allow) RefuseTagsNotTheTables(tags);
    };
    recombiner_->ansi.SetTagCheck(check, TextEncoding::Ansi);
    recombiner_->utf8.SetTagCheck(check, TextEncoding::Utf8);
    formatTags_ = std::make_unique<FormatTags>(recombiner_->utf8Rules.sets, check);
    formatOptions_.lemmas = in_.options;
    formatOptions_.lemmaSets = in_.lemmaSets;
    formatOptions_.keepMarkup = in_.options.keepMarkup;
    formatOptions_.paragraphs = in_.keepParagraphs;
    host_.TaskStarted(RunTask::kRecombining, static_cast<int>(files.size()),
                      Writes(OutputFormat::kText) ? outcome_.textFolder : formatFolders_.front().second.path);
  }

  bool TaskTwo() {
    std::vector<std::string> names;
    for (const TaggedList& list : taggedLists_) names.push_back(list.file);
    StartRecombining(names);
    for (std::size_t i = 0; i < taggedLists_.size(); ++i) {
      RecombineList(taggedLists_[i], i);
      host_.ProcessEvents();
      if (host_.CancelRequested()) return false;
    }
    return true;
  }

  // Writes the list's text and its files in the corpus formats; index is the list's in
  // the second task, or the file's when lists are recombined as they come.
  void RecombineList(const TaggedList& tagged, std::size_t index) {
    const fs::path list = PathFromUtf8(tagged.path);
    const TextForm form = tagged.sourceForm;
    const std::string& name = tagged.file;
    const std::string text = Writes(OutputFormat::kText) ? In(outcome_.textFolder, TextNameOf(name)) : "";
    std::string error, errorInEnglish;
    bool tagsNotTheTables = false;
    std::size_t unrepresentable = 0;
    std::size_t malformed = 0;  // of the list, repaired in the corpus formats
    std::vector<std::pair<OutputFormat, std::string>> written;
    const TagTally* tags = nullptr;  // as the last output counted them
    host_.RunBlocking([&] {
      try {
        FormatText names = FormatTextOf(name);
        if (const auto found = in_.metadata.find(name); found != in_.metadata.end()) names.metadata = found->second;
        // CoNLL-U keeps the source's spacing: its list is read beside the source, decoded
        // as it was for the tagger.
        std::optional<AlignedSource> source;
        if (Writes(OutputFormat::kConllu)) source = AlignedSource{Source(name), ScanSource(Source(name), in_.sourceEncoding)};
        for (const auto& [format, folder] : formatFolders_) {
          const std::string path = In(folder.path, OutputNameOf(format, name));
          // The same bytes in every format: counted once.
          malformed = WriteListInFormat(format, list, tagger_.encoding, names, formatOptions_, PathFromUtf8(path),
                                        formatTags_.get(), format == OutputFormat::kConllu && source ? &*source : nullptr)
                          .malformed;
          written.emplace_back(format, path);
          tags = &formatTags_->Last();
        }
        if (text.empty()) return;
        // ANSI lists of ANSI texts go through the rules byte for byte, as always; every
        // other pair through UTF-8, with the table's tags and "µ" in UTF-8.
        if (tagger_.encoding == TextEncoding::Ansi && form == TextForm{} && !in_.options.sentencePerLine) {
          recombiner_->ansi.Convert(list, PathFromUtf8(text));
          tags = &recombiner_->ansi.LastTags();
        } else {
          unrepresentable = recombiner_->utf8.Convert(list, PathFromUtf8(text), {tagger_.encoding, form});
          tags = &recombiner_->utf8.LastTags();
        }
      } catch (const std::exception& e) {
        error = e.what();
        errorInEnglish = EnglishText(e);
        tagsNotTheTables = dynamic_cast<const TagsNotTheTablesError*>(&e) != nullptr;
      }
    });
    if (unrepresentable > 0) {
      outcome_.losses.push_back({name, RunTask::kRecombining, unrepresentable, form.encoding});
      host_.CharactersNotHeld(outcome_.losses.back());
    }
    if (malformed > 0) {  // a tagger that wrote bytes that are no UTF-8
      outcome_.losses.push_back({name, RunTask::kRecombining, malformed, TextEncoding::Utf8, true});
      host_.CharactersNotHeld(outcome_.losses.back());
    }
    for (const auto& [format, path] : written) host_.FormatWritten(static_cast<int>(index), format, tagged.path, path);
    if (error.empty()) {
      ++outcome_.listsRecombined;
      if (tags && !tags->notInTable.empty()) {
        outcome_.tagsLeftOut.push_back({name, *tags});
        host_.TagsLeftOut(outcome_.tagsLeftOut.back());
      }
      host_.ListRecombined(static_cast<int>(index), tagged.path, text);
    } else {
      outcome_.failures.push_back({name, error, {}, false, errorInEnglish, tagsNotTheTables});
      host_.FileFailed(RunTask::kRecombining, static_cast<int>(index), outcome_.failures.back());
      if (tagsNotTheTables) NoteTagsNotTheTables();
    }
  }

  CorpusRunOutcome End(End end) {
    using ListDeletion = CorpusRunInputs::ListDeletion;
    outcome_.end = end;
    outcome_.endedNow = end == End::kCancelled && host_.EndNowRequested();
    const bool everyListRecombined = end == End::kDone && outcome_.failures.empty();
    if (Recombining() && in_.listsInSubfolder) {
      if (in_.deleteLists == ListDeletion::kAtEveryEnd) {
        ReleaseFolders();
        listFolder_.held.reset();  // a held folder cannot be deleted on Windows
        // Thousands of lists take seconds to delete: the window goes on meanwhile.
        host_.ListsBeingDeleted(outcome_.listFolder);
        host_.RunBlocking([&] { outcome_.listsDeleted = DeleteFolderTree(PathFromUtf8(outcome_.listFolder)); });
      } else if (in_.deleteLists == ListDeletion::kAfterACompleteRun && everyListRecombined) {
        // Under the claim, so no resume that starts meanwhile counts on them.
        outcome_.listsDeleted = DeleteListsOfTheRun();
      }
    }
    ReleaseFolders();
    if (batch_ && !in_.keepBatchAfterCancel) batch_->Remove();
    batch_.reset();
    host_.RunEnded(outcome_);
    return outcome_;
  }

  // The run's own lists, each only where it is a file: the folder, what else it holds
  // (the manifest, other runs' lists) and whatever has a list's name but is no file stay.
  bool DeleteListsOfTheRun() const {
    bool all = true;
    for (const std::string& name : in_.files) all = RemoveOutput(outputFolder_, name) && all;
    return all;
  }

  // Removes the output of that name in the folder when it is a file there (through its
  // held subfolder): false when it could not be.
  static bool RemoveOutput(const std::string& folder, const std::string& file) {
    const fs::path path = PathFromUtf8(In(folder, file));
    if (EntryIn(path.parent_path(), path.filename(), false).type != fs::file_type::regular) return true;
    return RemoveIn(path.parent_path(), path.filename());
  }

  // Holds the subfolders the files lie in below folder (made when missing, with create),
  // so that every write into them goes where they were when held. A subfolder that is a
  // link, or a source folder, refuses the run: a run writes only into folders of its own.
  void HoldSubfolders(const std::string& folder, const std::vector<std::string>& files, bool create) {
    std::set<std::string> held;
    for (const std::string& file : files) {
      for (std::size_t slash = file.find('/'); slash != std::string::npos; slash = file.find('/', slash + 1)) {
        const std::string sub = file.substr(0, slash);
        if (!held.insert(sub).second) continue;
        const fs::path path = PathFromUtf8(In(folder, sub));
        std::error_code ec;
        if (create) CreateFolderIn(path.parent_path(), path.filename(), ec);
        const fs::file_type type = EntryIn(path.parent_path(), path.filename(), false).type;
        if (!create && type == fs::file_type::not_found) break;  // nothing below it to hold
        if (type != fs::file_type::directory) {
          throw ec ? CannotCreateError(path, ec) : CannotCreateError(path, std::string("It is not a folder of its own."));
        }
        heldFolders_.push_back(std::make_unique<HeldFolder>(path));
        if (FileIdOf(Source(sub)) == heldFolders_.back()->Id()) {
          throw RunRefused("The folder " + Utf8Path(path) + " is the source folder " + In(in_.sourceFolder, sub) +
                           ": the run would write among the source texts. Choose another target folder.");
        }
      }
    }
  }

  const CorpusRunInputs& in_;
  CorpusRunHost& host_;
  CorpusRunOutcome outcome_;
  std::unique_ptr<ClaimedFile> batch_;
  DatedFolder listFolder_;    // when the lists go into a dated folder
  DatedFolder textFolder_;
  std::vector<std::pair<OutputFormat, DatedFolder>> formatFolders_;  // of the corpus formats
  FormatOptions formatOptions_;
  std::vector<std::unique_ptr<HeldFolder>> heldFolders_;  // the target folder, the dated folders' parent
  std::unique_ptr<ClaimedFile> targetClaim_;  // a stamped run with its lists in the target
  bool targetWasSource_ = false;              // when the run was checked
  std::string outputFolder_;  // where Task 1 writes the lists
  std::vector<TaggedList> taggedLists_;
  TaggerText tagger_;
  // The table's memberships decided once for the run, not for each list.
  struct Recombiner {
    Recombiner(const std::vector<TagRow>& rows, const TransferOptions& given, bool keepParagraphs)
        : options(WithParagraphs(given, keepParagraphs)), sets(BuildTargetSets(rows)),
          utf8Rules(RulesForUtf8(rows, options)), ansi(sets, options), utf8(utf8Rules.sets, utf8Rules.options) {}
    static TransferOptions WithParagraphs(TransferOptions options, bool keepParagraphs) {
      options.keepParagraphs = keepParagraphs;
      return options;
    }
    TransferOptions options;  // the run's, with its paragraph breaks; the converters keep a reference
    TargetSets sets;
    Utf8Rules utf8Rules;
    TaggedListConverter ansi;
    TaggedListConverter utf8;
  };
  std::unique_ptr<Recombiner> recombiner_;  // once recombining has started
  std::unique_ptr<FormatTags> formatTags_;  // the table's tags for the corpus formats, as recombiner_
  std::string givenUp_;  // why the run stopped early, when its first files all failed alike
  // Grouped calls: the run's marker mark, and whether the tagger keeps the markers (no
  // more groups once one found it does not; why, until told).
  const std::string runMark_ = NewRunMark();
  std::atomic<bool> groupsWork_ = true;
  std::vector<std::uint64_t> sourceSizes_;  // of in_.files, once a run plans groups
  std::mutex callCostMutex_;
  std::optional<CallCost> callCost_;
  std::mutex groupsGivenUpMutex_;
  std::string groupsGivenUp_;
};

}  // namespace

std::string CorpusRunHost::CheckFailedWords(RunCheck check, const CorpusRunInputs&) {
  switch (check) {
    case RunCheck::kTaggerNotFound: return kTaggerNotFound;
    case RunCheck::kTargetMissing: return kTargetMissing;
    case RunCheck::kSourceWouldBeReplaced: return kSourceWouldBeReplaced;
  }
  return {};
}

CorpusRunOutcome RunCorpus(const CorpusRunInputs& inputs, CorpusRunHost& host) {
  return CorpusRun(inputs, host).Run();
}

}  // namespace lexmora
