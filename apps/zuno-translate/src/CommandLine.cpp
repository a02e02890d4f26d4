/*
 * Turns the program's arguments into a Settings value and builds the help text. ParseCommandLine
 * walks the arguments once with an ArgumentCursor, storing options as they come and setting bare
 * file names aside. ParseValueOption checks the options that tune a conversion and records them as
 * reader or writer options. Only after the walk does CheckShape decide between listing, a batch
 * and a single conversion, because that depends on which options and how many files were seen
 * together. CheckUpAxisInputs runs last, on the inputs CheckShape has stored.
 */
#include "CommandLine.h"

#include <sstream>

#include "Manifest.h"
#include "OptionText.h"
#include "ZUNOFormatRegistry.h"
#include "ZUNOTranslator.h"
#include "ZUNOUpAxis.h"

namespace {

// Replaces the value of an option already in the list and appends it otherwise, so each name is
// held once and the last use on the command line wins. With "--size 800x600 --size 400x300" the
// list holds one PreviewSize entry, 400x300. A replaced entry keeps its place in the list.
void SetOption(std::vector<std::pair<std::string, std::string>>& options, const std::string& name,
               const std::string& value) {
  for (auto& option : options) {
    if (option.first == name) {
      option.second = value;
      return;
    }
  }
  options.emplace_back(name, value);
}

// Walks the arguments; Value() takes the argument after an option.
class ArgumentCursor {
 public:
  // Keeps a reference to the vector, not a copy, so the vector must outlive the cursor and must
  // not change during the walk.
  explicit ArgumentCursor(const std::vector<std::string>& arguments) : arguments_(arguments) {}
  bool Done() const { return index_ >= arguments_.size(); }
  // Done() must be false before this is called, since the index is not checked here.
  // ParseCommandLine tests it in its loop condition and Value() tests it itself.
  const std::string& Next() { return arguments_[index_++]; }
  // Takes the next argument whatever it looks like, even when it starts with a dash; that is what
  // lets "--up -x" yield the value "-x". At the end of the arguments it fails and leaves `value`
  // as it was.
  bool Value(const std::string& option, std::string& value, std::string& error) {
    if (Done()) {
      error = option + " needs a value";
      return false;
    }
    value = Next();
    return true;
  }

 private:
  const std::vector<std::string>& arguments_;
  // Index of the next unread argument; it equals the size of the vector once all are read.
  size_t index_ = 0;
};

// Options that take a value and are passed to the worker processes as given.
bool ParseValueOption(const std::string& option, const std::string& value, Settings& settings, std::string& error) {
  // The parsing helpers put their reason here, and the branch puts the option and the value in
  // front of it, so the user sees which argument was refused.
  std::string why;
  if (option == "--background") {
    if (!IsValidColour(value, why)) {
      error = "--background \"" + value + "\": " + why;
      return false;
    }
    SetOption(settings.writerOptions, "*.Writer.BackgroundColor", value);
  } else if (option == "--u3d-bits") {
    long bits = 0;
    if (!ParseInteger(value, 8, 24, bits, why)) {
      error = "--u3d-bits " + value + ": " + why;
      return false;
    }
    // Stores the parsed number written out again, not the text as typed. This is the same key that
    // --u3d-compact sets, so the later of the two options decides.
    SetOption(settings.writerOptions, "*.Writer.U3DPositionBits", std::to_string(bits));
  } else if (option == "--deflection" || option == "--angle") {
    // The number is parsed only to refuse a bad value; the option receives the user's text
    // unchanged, so no digits are lost in a conversion back to text.
    double number = 0;
    if (!ParsePositive(value, number, why)) {
      error = option + " " + value + ": " + why;
      return false;
    }
    SetOption(settings.readerOptions,
              option == "--deflection" ? "*.Reader.Deflection" : "*.Reader.AngularDeflection", value);
  } else if (option == "--up") {
    // The parsed axis is discarded: it only proves that the text is valid, and the text itself is
    // what gets stored.
    ZUNOUpAxis axis;
    if (!ZUNOParseUpAxis(value, axis)) {
      error = "--up " + value + ": expected x, y, z, -x, -y or -z";
      return false;
    }
    SetOption(settings.readerOptions, kZUNOUpAxisOption, value);
  } else if (option == "--size") {
    if (!IsValidSize(value, why)) {
      error = "--size " + value + ": " + why;
      return false;
    }
    SetOption(settings.writerOptions, "*.Writer.PreviewSize", value);
  } else if (option == "--view") {
    static const char* const kViews[] = {"iso", "front", "top", "left", "default"};
    bool known = false;
    // `value` is a std::string, so this compares contents and not pointers. The match is exact:
    // "Iso" is refused.
    for (const char* view : kViews) known = known || value == view;
    if (!known) {
      error = "--view " + value + ": expected iso, front, top, left or default";
      return false;
    }
    SetOption(settings.writerOptions, "*.Writer.View", value);
  } else if (option == "--model") {
    long index = 0;
    if (!ParseInteger(value, 1, 1000000, index, why)) {
      error = "--model " + value + ": " + why;
      return false;
    }
    SetOption(settings.readerOptions, ZUNOTranslator::kModelIndexOption, std::to_string(index));
  } else {
    // Reached only for a name that IsValueOption accepts and no branch above handles. `error`
    // stays unset then, so the user would get a failure without a reason.
    return false;
  }
  return true;
}

// Must name the same options as the branches of ParseValueOption. One missing here is reported as
// unknown before ParseValueOption is ever asked.
bool IsValueOption(const std::string& option) {
  return option == "--background" || option == "--u3d-bits" || option == "--deflection" || option == "--angle" ||
         option == "--size" || option == "--view" || option == "--model" || option == "--up";
}

// Settles the action from the options and the number of files, and fills in the inputs and the
// output. The tests run from the most specific mistake to the most general, so the order decides
// which message a user gets: "--list --manifest m.txt" is told about batches, not about --list.
bool CheckShape(Settings& settings, std::vector<std::string>& positional, bool list, std::string& error) {
  // Either half is enough to mean a batch, so that giving only one of them leads to the message
  // that they go together, not to one about the number of files.
  const bool batch = !settings.outputFolder.empty() || !settings.outputExtension.empty();
  // Options are recognised by having left their defaults, so "--shard 1/1" looks the same as no
  // --shard and passes outside a batch.
  const bool batchOnly = !settings.manifest.empty() || settings.shardCount != 1 || settings.skipExisting ||
                         !settings.reportPath.empty();
  if (batchOnly && !batch) {
    error = "--manifest, --shard, --skip-existing and --report apply to batches (-o FOLDER --to EXT)";
    return false;
  }
  if (list) {
    if (batch || positional.size() != 1) {
      error = "--list takes exactly one input file";
      return false;
    }
    settings.action = Settings::Action::List;
    settings.inputs = positional;
    return true;
  }
  if (batch) {
    if (settings.outputFolder.empty() || settings.outputExtension.empty()) {
      error = "-o FOLDER and --to EXT go together";
      return false;
    }
    // A manifest can stand in for files on the command line, and both may be given together.
    if (positional.empty() && settings.manifest.empty()) {
      error = "no input files given";
      return false;
    }
    // Works on a copy so that the error below can quote the extension as typed. Both ".stl" and
    // "stl" look up "stl".
    std::string extension = settings.outputExtension;
    if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
    const ZUNOFormatEntry* entry = ZUNOFormatRegistry::Find(extension);
    if (!entry || !entry->canWrite) {
      error = "--to " + settings.outputExtension + ": not a format zuno-translate writes (see --help)";
      return false;
    }
    // The made-up name "x.EXT" sends the extension through the same function as real file names,
    // so it is stored in the form that function gives for a path.
    settings.outputExtension = ZUNOFormatRegistry::ExtensionOf("x." + extension);
    settings.action = Settings::Action::Batch;
    settings.inputs = positional;
    return true;
  }
  if (settings.jobs != 1) {
    error = "--jobs applies to batches (-o FOLDER --to EXT)";
    return false;
  }
  if (positional.size() != 2) {
    error = positional.size() < 2 ? "expected INPUT OUTPUT (or several inputs with -o FOLDER --to EXT)"
                                  : "too many files; convert several with -o FOLDER --to EXT";
    return false;
  }
  // Only the output's format is checked here; an input that cannot be read is not noticed at this
  // stage.
  const ZUNOFormatEntry* entry = ZUNOFormatRegistry::Find(ZUNOFormatRegistry::ExtensionOf(positional[1]));
  if (!entry || !entry->canWrite) {
    error = positional[1] + ": unsupported output format (see --help for the formats written)";
    return false;
  }
  settings.action = Settings::Action::Translate;
  settings.inputs = {positional[0]};
  settings.output = positional[1];
  return true;
}

}  // namespace

// U3D and 3D PDF models are +Z up by definition: their bytes are carried as
// they are, so no up axis can be named for them.
bool CheckUpAxisInputs(const Settings& settings, const std::vector<std::string>& inputs, std::string& error) {
  // ParseValueOption adds this entry only for --up, so its presence means the user named an axis.
  // Without it every input is acceptable and none is looked at.
  bool named = false;
  for (const auto& option : settings.readerOptions) named = named || option.first == kZUNOUpAxisOption;
  if (!named) return true;
  for (const std::string& input : inputs) {
    const std::string extension = ZUNOFormatRegistry::ExtensionOf(input);
    if (extension == "u3d" || extension == "pdf") {
      error = "--up applies to mesh and CAD inputs, not to " + input + " (U3D and PDF are +Z up)";
      return false;
    }
  }
  return true;
}

// Fills `settings` while it reads, so after a failure they are partly filled and should not be
// used. The first bad argument ends the walk.
bool ParseCommandLine(const std::vector<std::string>& arguments, Settings& settings, std::string& error) {
  std::vector<std::string> positional;
  bool list = false;
  bool optionsEnded = false;
  ArgumentCursor cursor(arguments);
  while (!cursor.Done()) {
    const std::string argument = cursor.Next();
    // The empty test must come before argument[0] is read. A lone "-" counts as a file name, as
    // does everything after "--", so "-- -part.stl out.pdf" names two files.
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      positional.push_back(argument);
      continue;
    }
    std::string value;
    if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      // Returns at once, without CheckShape, so help needs no files. Arguments after it are not
      // read, but a bad one before it still fails.
      settings.action = Settings::Action::Help;
      return true;
    } else if (argument == "--version") {
      settings.action = Settings::Action::Version;
      return true;
    } else if (argument == "--quiet" || argument == "-q") {
      settings.quiet = true;
      // Only options that bear on converting a single file are forwarded, in the order given, so a
      // worker that parses them again settles repeated options the same way. Batch options such as
      // --jobs and --manifest stay out.
      settings.forwardedArguments.push_back(argument);
    } else if (argument == "--u3d-compact") {
      SetOption(settings.writerOptions, "*.Writer.U3DPositionBits", "20");
      settings.forwardedArguments.push_back(argument);
    } else if (argument == "--no-poster") {
      SetOption(settings.writerOptions, "*.Writer.Poster", "0");
      settings.forwardedArguments.push_back(argument);
    } else if (argument == "--list") {
      list = true;
    } else if (argument == "-o" || argument == "--output-folder") {
      if (!cursor.Value(argument, settings.outputFolder, error)) return false;
      // An empty string is how Settings marks an option as not given, so an empty folder has to be
      // refused here or it would pass for a missing -o.
      if (settings.outputFolder.empty()) {
        error = argument + " needs a folder";
        return false;
      }
    } else if (argument == "--to") {
      if (!cursor.Value(argument, settings.outputExtension, error)) return false;
    } else if (argument == "--manifest" || argument == "--report" || argument == "--worker-outcome") {
      if (!cursor.Value(argument, value, error)) return false;
      if (value.empty()) {
        error = argument + " needs a file";
        return false;
      }
      (argument == "--manifest" ? settings.manifest
                                : argument == "--report" ? settings.reportPath : settings.workerOutcome) = value;
    } else if (argument == "--shard") {
      std::string why;
      if (!cursor.Value(argument, value, error)) return false;
      if (!ParseShard(value, settings.shardIndex, settings.shardCount, why)) {
        error = "--shard " + value + ": " + why;
        return false;
      }
    } else if (argument == "--skip-existing") {
      settings.skipExisting = true;
    } else if (argument == "--worker-triangles") {
      settings.workerCountsTriangles = true;
    } else if (argument == "--jobs" || argument == "-j") {
      std::string why;
      if (!cursor.Value(argument, value, error)) return false;
      if (!ParseInteger(value, 1, 256, settings.jobs, why)) {
        error = argument + " " + value + ": " + why;
        return false;
      }
    } else if (IsValueOption(argument)) {
      if (!cursor.Value(argument, value, error)) return false;
      if (!ParseValueOption(argument, value, settings, error)) return false;
      // Forwarded only after the value was accepted, as two separate arguments, so a value with
      // spaces such as "0 0 1" stays whole.
      settings.forwardedArguments.push_back(argument);
      settings.forwardedArguments.push_back(value);
    } else {
      error = "unknown option " + argument + " (see --help)";
      return false;
    }
  }
  // The order matters: CheckShape fills settings.inputs, which the second check reads. For a
  // single conversion that leaves out the output, so --up with a PDF output is accepted.
  return CheckShape(settings, positional, list, error) && CheckUpAxisInputs(settings, settings.inputs, error);
}

std::string HelpText() {
  std::ostringstream text;
  text << "Usage: zuno-translate INPUT OUTPUT [options]\n"
          "       zuno-translate INPUT... -o FOLDER --to EXT [--jobs N] [options]\n"
          "       zuno-translate --manifest LIST -o FOLDER --to EXT [--shard K/N] [options]\n"
          "       zuno-translate INPUT.pdf --list\n"
          "\n"
          "Converts a model between formats, chosen by the files' extensions; most often\n"
          "a mesh, CAD or U3D file into a 3D PDF, or a 3D PDF back into a model.\n"
          "\n"
          "Formats (r = read, w = write):\n";
  // The table comes from the registry, so a format added there shows up without a change here.
  for (const ZUNOFormatEntry& entry : ZUNOFormatRegistry::Entries()) {
    std::string name = std::string(".") + entry.extension;
    // Pads the name to seven columns so that the flags line up: ".stl" gets three spaces. A longer
    // name would be cut, so an extension may have at most six characters.
    name.resize(7, ' ');
    text << "  " << name << (entry.canRead ? 'r' : '-') << (entry.canWrite ? 'w' : '-') << "  "
         << entry.description << "\n";
  }
  // The ranges, view names and axes in this text are written out by hand; a change to the checks
  // in ParseValueOption has to be made here too.
  text << "\n"
          "Options:\n"
          "  --background COLOR  3D background of a written PDF: \"r g b\" or \"r,g,b\"\n"
          "                      (each from 0 to 1) or \"#rrggbb\"; default black\n"
          "  --u3d-compact       write meshes as compact progressive U3D (20 bits)\n"
          "  --u3d-bits N        the same with N bits per coordinate (8 to 24)\n"
          "  --deflection REL    CAD meshing: linear deflection relative to the model's\n"
          "                      size (default 0.001)\n"
          "  --angle RAD         CAD meshing: angular deflection (default 0.5)\n"
          "  --up AXIS           the input's up axis: x, y, z, -x, -y or -z; the model is\n"
          "                      turned onto +Z up by a quarter or half turn (defaults:\n"
          "                      glTF, OBJ, PLY y; STL, OFF, 3MF, STEP, IGES, BREP z;\n"
          "                      not for U3D and PDF inputs). Written files go back to\n"
          "                      their format's own up axis\n"
          "  --no-poster         no still picture in the written PDF (viewers without 3D\n"
          "                      then show an empty page)\n"
          "  --size WxH          size of a PNG preview (default 1600x1200)\n"
          "  --view NAME         camera of a preview: iso, front, top, left or default\n"
          "                      (the 3D PDF's default view)\n"
          "  --model N           which model of a PDF holding several (default 1)\n"
          "  --list              list the models a PDF holds\n"
          "  -o FOLDER --to EXT  convert every INPUT to FOLDER/NAME.EXT\n"
          "  --jobs N            convert a batch in N processes at once\n"
          "  --manifest LIST     batch inputs, one path a line (- for standard input),\n"
          "                      relative to LIST's folder; outputs mirror those paths\n"
          "  --shard K/N         convert only the inputs of part K of N (1 <= K <= N):\n"
          "                      N runs, anywhere, cover every input once\n"
          "  --skip-existing     skip an input whose output is newer than it\n"
          "  --report FILE       one JSON line per input (status, error, warnings, ...)\n"
          "  --quiet             print errors only\n"
          "  --version, --help\n"
          "\n"
          "Reading 3D PDF files needs the environment variable ZUNO_READ_3DPDF=1.\n"
          "Plug-ins are found in the folders of ZUNO_PLUGIN_PATH, then beside the\n"
          "framework library.\n"
          "Exit status: 0 when every file was converted (or skipped), 1 when one failed,\n"
          "2 for a usage error.\n";
  return text.str();
}
