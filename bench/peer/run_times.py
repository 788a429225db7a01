# Runs a program RUNS times; prints the median wall time and the median
# CPU time (user + system, ms) of the runs and the peak resident memory
# of any run (MB). CPU time is what the run itself used: on a shared
# machine its wall time also counts the other processes' turns. The child
# is spawned without a copy of this process's memory, so that its peak
# holds nothing but the program's own.
#   python3 run_times.py RUNS PROGRAM ARGS...
import os, shutil, statistics, sys, tempfile, time

runs = int(sys.argv[1])
program = shutil.which(sys.argv[2]) or sys.argv[2]
null = [(os.POSIX_SPAWN_OPEN, fd, "/dev/null", os.O_WRONLY, 0) for fd in (1, 2)]
walls, cpus, peak = [], [], 0
with tempfile.NamedTemporaryFile("r") as memory:
    command = ["/usr/bin/time", "-f", "%M", "-o", memory.name, program] + sys.argv[3:]
    for _ in range(runs):
        start = time.perf_counter()
        pid = os.posix_spawn(command[0], command, os.environ, file_actions=null)
        _, status, usage = os.wait4(pid, 0)
        walls.append((time.perf_counter() - start) * 1000)
        cpus.append((usage.ru_utime + usage.ru_stime) * 1000)
        memory.seek(0)
        peak = max(peak, int(memory.read().split()[-1]) / 1024)
print("%.1f %.1f %.1f" % (statistics.median(walls), statistics.median(cpus), peak))
