// What the benchmarks read of a program and the helper processes it started,
// from /proc.
import { readFile, readdir } from 'node:fs/promises';

// The process and every process below it.
export async function processTree(root) {
  const parents = new Map();
  for (const entry of await readdir('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = await readFile(`/proc/${entry}/stat`, 'utf8').catch(() => null);
    if (stat) parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
  }
  const tree = [root];
  for (let i = 0; i < tree.length; i++) {
    for (const [pid, parent] of parents) if (parent === tree[i]) tree.push(pid);
  }
  return tree;
}

const statusField = (status, name) => Number(status.match(new RegExp(`^${name}:\\s+(\\d+)`, 'm'))?.[1] ?? 0);

export async function residentKiB(pids) {
  let total = 0;
  for (const pid of pids) {
    total += statusField(await readFile(`/proc/${pid}/status`, 'utf8').catch(() => ''), 'VmRSS');
  }
  return total;
}

// Every thread of the processes, by "pid/tid", with its name and the times
// it was switched out so far, voluntarily (it waited) or not: each wake-up of
// a thread ends in one of them.
export async function threadSwitches(pids) {
  const threads = new Map();
  for (const pid of pids) {
    const tids = await readdir(`/proc/${pid}/task`).catch(() => []);
    for (const tid of tids) {
      const status = await readFile(`/proc/${pid}/task/${tid}/status`, 'utf8').catch(() => null);
      if (!status) continue;
      threads.set(`${pid}/${tid}`, {
        name: status.match(/^Name:\s+(.*)$/m)?.[1] ?? '?',
        switches: statusField(status, 'voluntary_ctxt_switches') + statusField(status, 'nonvoluntary_ctxt_switches'),
      });
    }
  }
  return threads;
}
