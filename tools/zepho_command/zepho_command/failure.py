"""Exit codes (zepho-host's own, plus setting up and interruption) and the one-line failure.
zepho-host's codes are those of tools/zepho_host/host_failure.h, by the same
names (kExitSearchTimeout is EXIT_SEARCH_TIMEOUT); a test compares the two."""

EXIT_SETUP = 1       # a tool, the build or the Wine prefix could not be made ready
EXIT_USAGE = 2       # a bad command line
EXIT_PLUGIN = 3      # the plug-in cannot be loaded, is no filter, or crashed
EXIT_INPUT = 4       # a bad or unreadable input clip or gain block
EXIT_OUTPUT = 5      # an output that cannot be written
EXIT_SEARCH = 6      # a search that did not run or replaced nothing
EXIT_SEARCH_TIMEOUT = 7  # a search that did not end within its time limit
EXIT_MEMORY = 8      # not enough memory
EXIT_INTERRUPTED = 130

HOST_CODES = {EXIT_USAGE, EXIT_PLUGIN, EXIT_INPUT, EXIT_OUTPUT, EXIT_SEARCH, EXIT_SEARCH_TIMEOUT, EXIT_MEMORY}


class Failure(Exception):
    """Ends the command with `code` and the one line `message`."""

    def __init__(self, code, message):
        super().__init__(message)
        self.code = code
        self.message = message


class Interrupted(Exception):
    """A signal (Ctrl-C, a hang-up, a termination request) arrived."""

    def __init__(self, signum):
        super().__init__(signum)
        self.signum = signum
