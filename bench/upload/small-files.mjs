// Uploads N small files one after another through corvane-headless and, beside
// it, through one curl process that keeps its connection (a config file with a
// `next` between uploads), both to one corvane-devserver; rounds alternate
// which goes first. Prints the medians per file and their ratio.
//
// Timed: for the front end, from writing the first upload_file line to reading
// the last answer (each upload is sent once the previous one has answered, as
// the page does); for curl, the whole process, start-up included. Sign-in and
// the graph list are done once before, for both.
//
// Usage: node small-files.mjs BUILD_DIR ROUNDS FILES FILE_BYTES
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { randomBytes } from 'node:crypto';

const [build, rounds, fileCount, fileBytes] = [process.argv[2], ...process.argv.slice(3).map(Number)];
const email = 'bench@example.com';
const password = 'bench-password';
const work = mkdtempSync(join(tmpdir(), 'corvane-small-files-'));

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor((values.length - 1) / 2)];
const nowMs = () => Number(process.hrtime.bigint()) / 1e6;

function firstLineOf(child) {
  return new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout });
    lines.once('line', resolve);
    child.once('exit', (code) => reject(new Error(`exited with ${code} before its first line`)));
  });
}

function run(program, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(program, args, { stdio: ['ignore', 'ignore', 'inherit'] });
    child.once('exit', (code) => (code === 0 ? resolve() : reject(new Error(`${program} exited with ${code}`))));
  });
}

// The front end, answering one command at a time.
class Headless {
  constructor(env) {
    this.child = spawn(join(build, 'corvane-headless'), ['--security-tool', join(build, '..', 'tests/support/fake-security')],
                       { env, stdio: ['pipe', 'pipe', 'inherit'] });
    this.waiting = new Map();
    this.nextId = 1;
    createInterface({ input: this.child.stdout }).on('line', (line) => {
      const message = JSON.parse(line);
      const answer = this.waiting.get(message.id);
      if (answer === undefined) return;  // an event
      this.waiting.delete(message.id);
      answer(message);
    });
  }
  call(cmd, args = {}) {
    const id = this.nextId++;
    return new Promise((resolve) => {
      this.waiting.set(id, resolve);
      this.child.stdin.write(JSON.stringify({ id, cmd, args }) + '\n');
    });
  }
  async close() {
    this.child.stdin.end();
    await new Promise((resolve) => this.child.once('exit', resolve));
  }
}

try {
  const files = [];
  for (let i = 0; i < fileCount; ++i) {
    const path = join(work, 'files', `f${String(i).padStart(5, '0')}.pdf`);
    if (i === 0) mkdirSync(join(work, 'files'));
    writeFileSync(path, Buffer.concat([Buffer.from('%PDF-1.7\n'), randomBytes(fileBytes - 9)]));
    files.push(path);
  }

  const server = spawn(join(build, 'corvane-devserver'),
                       ['--port', '0', '--data-dir', join(work, 'uploads'), '--email', email, '--password', password],
                       { stdio: ['ignore', 'pipe', 'inherit'] });
  const baseUrl = (await firstLineOf(server)).replace('listening on ', '');
  server.stdout.resume();  // its request log is not needed

  mkdirSync(join(work, 'home'));
  mkdirSync(join(work, 'keychain'));
  const headless = new Headless({ ...process.env, HOME: join(work, 'home'), TMPDIR: work,
                                  CORVANE_API_BASE_URL: baseUrl, FAKE_SECURITY_STATE: join(work, 'keychain') });
  const login = await headless.call('login', { email, password });
  if (!login.ok) throw new Error(`sign-in failed: ${JSON.stringify(login)}`);
  const graphs = await headless.call('list_graphs');
  const graph = graphs.ok.find((g) => g.is_default) ?? graphs.ok[0];

  const tokenAnswer = await fetch(`${baseUrl}/api/v1/auth/login`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ email, password }) });
  const token = (await tokenAnswer.json()).access_token;
  const curlConfig = join(work, 'curl.config');
  writeFileSync(curlConfig, files.map((path) => [
    `url = "${baseUrl}/api/v1/files/upload"`,
    `form = "file=@${path};type=application/pdf"`,
    `header = "Authorization: Bearer ${token}"`,
    `header = "X-Graph-Id: ${graph.id}"`,
    'header = "Expect:"',
    'output = "/dev/null"',
    'fail',
  ].join('\n')).join('\nnext\n') + '\n');

  const timeHeadless = async () => {
    const started = nowMs();
    for (const filePath of files) {
      const answer = await headless.call('upload_file', { filePath, windowVisible: true });
      if (!answer.ok) throw new Error(`upload failed: ${JSON.stringify(answer)}`);
    }
    return (nowMs() - started) / files.length;
  };
  const timeCurl = async () => {
    const started = nowMs();
    await run('curl', ['-sS', '--config', curlConfig]);
    return (nowMs() - started) / files.length;
  };

  await timeHeadless();  // the same warm-up for both
  await timeCurl();
  const perFile = { headless: [], curl: [] };
  for (let round = 0; round < rounds; ++round) {
    const order = round % 2 === 0 ? ['headless', 'curl'] : ['curl', 'headless'];
    for (const who of order) perFile[who].push(who === 'headless' ? await timeHeadless() : await timeCurl());
  }
  await headless.close();
  server.kill();

  const [ours, theirs] = [median(perFile.headless), median(perFile.curl)];
  console.log(`rounds:                 ${rounds}, alternating, after one warm-up each (${fileCount} files of ${fileBytes} bytes)`);
  console.log(`corvane-headless:       ${ours.toFixed(3)} ms per file (median; all: ${perFile.headless.map((v) => v.toFixed(3)).join(' ')})`);
  console.log(`curl, one process:      ${theirs.toFixed(3)} ms per file (median; all: ${perFile.curl.map((v) => v.toFixed(3)).join(' ')})`);
  console.log(`ratio:                  ${(ours / theirs).toFixed(2)} (target <= 1.20)`);
} finally {
  rmSync(work, { recursive: true, force: true });
}
