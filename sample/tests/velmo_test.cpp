// Velmo as its users run it: lines of expressions on standard input, values on
// standard output, messages on standard error.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "testsupport.h"

namespace {

using yarel::test::programDir;
using yarel::test::readFile;
using yarel::test::runCommand;
using yarel::test::shellQuote;
using yarel::test::TempDir;

// Starts the velmo program as a separate process and judges it by its two output streams and its
// exit status. The table test sends each input whole through runVelmo and compares all three. The
// dialogue test instead keeps velmo running behind two pipes and sends a line only after the
// previous answer was read, which shows that values are not held back until the end of the input.
struct Outcome {
  std::string out, err;
  // No normal exit gives -1, so an unfilled outcome cannot pass for success.
  int status = -1;
};

// Standard output comes back from runCommand; standard error goes to a file of its own.
Outcome runVelmo(const std::string& input) {
  // Must outlive the return statement, which still reads the error file inside it.
  TempDir dir;
  const std::string errors = (dir / "err").string();
  // Both paths are quoted because the shell splits the command; the redirection keeps messages out
  // of result.output.
  const yarel::test::CommandResult result =
      runCommand(shellQuote((programDir() / "velmo").string()) + " 2>" + shellQuote(errors), input);
  return {result.output, readFile(errors), result.exitCode};
}

// A depth of 2 gives "((1))" and a newline.
std::string nested(int depth) { return std::string(static_cast<std::size_t>(depth), '(') + "1" + std::string(static_cast<std::size_t>(depth), ')') + "\n"; }

TEST(Velmo, LinesAndWhatTheyPrint) {
  struct Case {
    const char* name;
    std::string input, out, err;
  };
  // A message ends the run: "3\nx\n4\n" prints 3 but never 4. Arithmetic wraps at 32 bits, so
  // 65537*65537 = 4294967296 + 131073 prints 131073. The NUL case passes its length, 6, because a
  // plain literal would stop at the NUL.
  const std::vector<Case> cases = {
      {"precedence", "1+2*3\n2*3+1\n(1+2)*3\n", "7\n7\n9\n", ""},
      {"left associativity and truncating division", "1-2-3\n8/2/2\n6/4*4\n7/2\n", "-4\n2\n4\n3\n", ""},
      {"two lines", "10-3-2\n2*(3+4)*5\n", "5\n70\n", ""},
      {"division truncates toward zero", "(0-7)/2\n7/(0-2)\n", "-3\n-3\n", ""},
      {"blanks and tabs between tokens", "  4 \t+ 5\n", "9\n", ""},
      {"an empty line is a syntax error", "1\n\n2\n", "1\n", "parse error\n"},
      {"a line of blanks is a syntax error", "1\n  \t\n2\n", "1\n", "parse error\n"},
      {"no unary minus", "-5\n", "", "parse error\n"},
      {"two numbers", "1 2\n", "", "parse error\n"},
      {"a letter", "3\nx\n4\n", "3\n", "parse error\n"},
      {"a carriage return", "1\r\n", "", "parse error\n"},
      {"a last line without a newline", "3\n4", "3\n", "parse error\n"},
      {"empty input", "", "", ""},
      {"addition wraps around", "2147483647+1\n", "-2147483648\n", ""},
      {"subtraction wraps around", "0-2147483647-2\n", "2147483647\n", ""},
      {"multiplication wraps around", "65536*65536\n65537*65537\n", "0\n131073\n", ""},
      {"the largest number", "2147483647\n", "2147483647\n", ""},
      {"a number too large", "1\n2147483648\n5\n", "1\n", "number too large: 2147483648\n"},
      {"a much longer number", "99999999999999999999999\n", "", "number too large: 99999999999999999999999\n"},
      {"division by zero", "1\n5/(2-2)\n3\n", "1\n", "division by zero\n"},
      {"the one quotient that overflows", "(0-2147483647-1)/(0-1)\n", "",
       "division overflow: -2147483648 / -1\n"},
      {"the smallest number divided otherwise", "(0-2147483647-1)/2\n", "-1073741824\n", ""},
      {"bytes above 127", "1\n\xc3\xa9\n2\n", "1\n", "parse error\n"},
      {"a byte of 255 and one of 128", "\xff\x80\n", "", "parse error\n"},
      {"a NUL is not the end of the input", std::string("1\n\0\n2\n", 6), "1\n", "parse error\n"},
      {"deep but within the stack", nested(4000), "1\n", ""},
      {"nesting beyond the stack", nested(10001), "", "parser stack overflow\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = runVelmo(c.input);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
    // The status is 0 even after an error, so only the message tells a failed run.
    EXPECT_EQ(outcome.status, 0);
  }
}

// Reads from `fd` until `expected` has arrived or ten seconds have passed.
std::string readAnswer(int fd, const std::string& expected) {
  std::string received;
  // A pipe may deliver an answer in pieces, so reading goes on until enough bytes are there.
  while (received.size() < expected.size()) {
    pollfd ready{fd, POLLIN, 0};
    // The timeout applies to each wait, not to the whole answer.
    if (poll(&ready, 1, 10000) <= 0) break;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // Zero means that every write end is closed.
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  // A short or overlong answer is returned as it is, so the caller's comparison shows it.
  return received;
}

TEST(Velmo, EachValueComesBeforeTheNextLineIsRead) {
  int toVelmo[2], fromVelmo[2];
  ASSERT_EQ(pipe(toVelmo), 0);
  ASSERT_EQ(pipe(fromVelmo), 0);
  const std::string program = (programDir() / "velmo").string();
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    dup2(toVelmo[0], 0);
    dup2(fromVelmo[1], 1);
    // Without this the child would itself hold a writer to its own input and never see the end of
    // it.
    close(toVelmo[1]);
    close(fromVelmo[0]);
    execl(program.c_str(), "velmo", static_cast<char*>(nullptr));
    // Leaves without running the test program's exit handlers in the child; 127 makes the status
    // check below fail.
    _exit(127);
  }
  close(toVelmo[0]);
  // While the parent kept this end open, reading could never reach the end of the output.
  close(fromVelmo[1]);
  // Makes a write to a velmo that has already exited fail with -1 instead of killing the tests.
  // Set after the fork, because an ignored signal stays ignored across exec.
  signal(SIGPIPE, SIG_IGN);

  const std::vector<std::pair<std::string, std::string>> dialogue = {
      {"1+2*3\n", "7\n"}, {"(4+4)/2\n", "4\n"}, {"6*7\n", "42\n"}};
  for (const auto& [line, answer] : dialogue) {
    ASSERT_EQ(write(toVelmo[1], line.data(), line.size()), static_cast<ssize_t>(line.size()));
    EXPECT_EQ(readAnswer(fromVelmo[0], answer), answer) << "after " << line;
  }
  // Ends velmo's input, which lets it finish.
  close(toVelmo[1]);
  EXPECT_EQ(readAnswer(fromVelmo[0], "x"), "");  // nothing more, then the end
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit status has a meaning only if the child exited normally, so that is checked first.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(fromVelmo[0]);
}

}  // namespace
