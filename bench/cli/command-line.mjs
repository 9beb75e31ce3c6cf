// The command line (build/corvane) beside curl, against one corvane-devserver:
//
// - start to first byte: from starting `corvane upload FILE` to the first byte
//   of its upload request reaching the server, through a relay on loopback
//   that notes when each request starts; beside it, curl -F the same way. The
//   command line asks for the session and the graph list first, as every run
//   of it must; those requests are on the wire before, and counted.
// - one 50 MB file and FILES small files, each as one whole process (start-up
//   included) beside curl sending the same (one curl process, keeping its
//   connection, for the small files). Rounds alternate which goes first.
// - the hand-over: `corvane --version` (front door, then the window program)
//   beside `corvane-window --version`.
//
// Sign-in is done once, before, into the Secret Service of the session
// bench/cli/run.sh starts. The command line runs with --send-anyway so
// that every round sends every file.
//
// Usage: node command-line.mjs BUILD_DIR ROUNDS FILES FILE_BYTES
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { randomBytes } from 'node:crypto';
import { createServer, connect } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';

const [build, rounds, fileCount, fileBytes] = [process.argv[2], ...process.argv.slice(3).map(Number)];
const email = 'bench@example.com';
const password = 'bench-password';
const work = mkdtempSync(join(tmpdir(), 'corvane-cli-bench-'));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const nowMs = () => Number(process.hrtime.bigint()) / 1e6;
const show = (values) => `${median(values).toFixed(1)} ms median (all: ${values.map((v) => v.toFixed(1)).join(' ')})`;

function firstLineOf(child) {
  return new Promise((resolve, reject) => {
    createInterface({ input: child.stdout }).once('line', resolve);
    child.once('exit', (code) => reject(new Error(`exited with ${code} before its first line`)));
  });
}

function run(program, args, { env = process.env, input = '' } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { env, stdio: ['pipe', 'ignore', 'inherit'] });
    child.stdin.end(input);
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${program} ${args[0]} exited with ${code}`))));
  });
}

// Passes connections on to the server and notes when the first byte of each
// upload request arrives.
function relay(target) {
  const waiting = [];
  const server = createServer({ noDelay: true }, (client) => {
    const upstream = connect({ port: target.port, host: '127.0.0.1', noDelay: true });
    client.on('data', (chunk) => {
      if (chunk.subarray(0, 40).toString('latin1').includes('/files/upload')) waiting.shift()?.(nowMs());
      upstream.write(chunk);
    });
    upstream.on('data', (chunk) => client.write(chunk));
    client.on('end', () => upstream.end());
    upstream.on('end', () => client.end());
    client.on('error', () => upstream.destroy());
    upstream.on('error', () => client.destroy());
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: `http://127.0.0.1:${server.address().port}`,
    nextUpload: () => new Promise((arrived) => waiting.push(arrived)),
    close: () => server.close(),
  })));
}

try {
  mkdirSync(join(work, 'files'));
  const smallFiles = [];
  for (let i = 0; i < fileCount; ++i) {
    const path = join(work, 'files', `f${String(i).padStart(5, '0')}.pdf`);
    writeFileSync(path, Buffer.concat([Buffer.from('%PDF-1.7\n'), randomBytes(fileBytes - 9)]));
    smallFiles.push(path);
  }
  const large = join(work, 'large.pdf');
  writeFileSync(large, randomBytes(52428800));

  const server = spawn(join(build, 'corvane-devserver'),
                       ['--port', '0', '--data-dir', join(work, 'uploads'), '--email', email, '--password', password],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  const baseUrl = (await firstLineOf(server)).replace('listening on ', '');
  server.stdout.resume();
  const wire = await relay(new URL(baseUrl));

  mkdirSync(join(work, 'home'));
  const env = { ...process.env, HOME: join(work, 'home'), TMPDIR: work, CORVANE_API_BASE_URL: baseUrl };
  // Only the first-byte runs go through the relay, which adds its own hop.
  const wireEnv = { ...env, CORVANE_API_BASE_URL: wire.url };
  const corvane = join(build, 'corvane');
  await run(corvane, ['sign-in', '--email', email], { env, input: `${password}\n` });

  const tokenAnswer = await fetch(`${baseUrl}/api/v1/auth/login`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ email, password }) });
  const token = (await tokenAnswer.json()).access_token;
  const curlHeaders = ['-H', `Authorization: Bearer ${token}`, '-H', 'X-Graph-Id: graph-personal', '-H', 'Expect:'];
  const curlConfig = join(work, 'curl.config');
  writeFileSync(curlConfig, smallFiles.map((path) => [
    `url = "${baseUrl}/api/v1/files/upload"`, `form = "file=@${path};type=application/pdf"`,
    `header = "Authorization: Bearer ${token}"`, 'header = "X-Graph-Id: graph-personal"', 'header = "Expect:"',
    'output = "/dev/null"', 'fail',
  ].join('\n')).join('\nnext\n') + '\n');

  const firstByte = async (program, args) => {
    const arrived = wire.nextUpload();
    const started = nowMs();
    const done = run(program, args, { env: wireEnv });
    const at = await arrived;
    await done;
    return at - started;
  };
  const wholeRun = async (program, args) => {
    const started = nowMs();
    await run(program, args, { env });
    return nowMs() - started;
  };
  const measures = {
    'start to first byte, corvane upload': () => firstByte(corvane, ['upload', '--send-anyway', smallFiles[0]]),
    'start to first byte, curl -F': () => firstByte('curl', ['-sS', '-o', '/dev/null', ...curlHeaders,
                                                              '-F', `file=@${smallFiles[0]}`, `${wire.url}/api/v1/files/upload`]),
    '50 MB file, corvane upload': () => wholeRun(corvane, ['upload', '--send-anyway', large]),
    '50 MB file, curl -F': () => wholeRun('curl', ['-sS', '-o', '/dev/null', ...curlHeaders, '-F', `file=@${large}`,
                                                   `${baseUrl}/api/v1/files/upload`]),
    [`${fileCount} files, corvane upload (per file)`]: async () =>
      (await wholeRun(corvane, ['upload', '--send-anyway', join(work, 'files')])) / fileCount,
    [`${fileCount} files, curl one process (per file)`]: async () =>
      (await wholeRun('curl', ['-sS', '--config', curlConfig])) / fileCount,
    'hand-over: corvane --version': () => wholeRun(corvane, ['--version']),
    'no hand-over: corvane-window --version': () => wholeRun(join(build, 'corvane-window'), ['--version']),
  };
  const names = Object.keys(measures);
  const results = Object.fromEntries(names.map((name) => [name, []]));
  for (const name of names) await measures[name]();  // one warm-up each
  for (let round = 0; round < rounds; ++round) {
    // Each pair alternates which goes first.
    for (let pair = 0; pair < names.length; pair += 2) {
      const order = round % 2 === 0 ? [names[pair], names[pair + 1]] : [names[pair + 1], names[pair]];
      for (const name of order) results[name].push(await measures[name]());
    }
  }
  wire.close();
  server.kill();

  console.log(`rounds: ${rounds}, alternating within each pair, after one warm-up each`);
  for (let pair = 0; pair < names.length; pair += 2) {
    const [ours, theirs] = [names[pair], names[pair + 1]];
    console.log(`${ours.padEnd(44)} ${show(results[ours])}`);
    console.log(`${theirs.padEnd(44)} ${show(results[theirs])}`);
    console.log(`${'  ratio'.padEnd(44)} ${(median(results[ours]) / median(results[theirs])).toFixed(2)}`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
