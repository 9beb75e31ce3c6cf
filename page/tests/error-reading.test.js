// The pure helpers load in node directly; no browser needed.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { isRetryableUploadError } from '../assets/batch.js';
import { errorMessage, normalizeError } from '../assets/errors.js';
import { baseName } from '../assets/paths.js';

describe('normalizeError', () => {
  const cases = [
    ['nothing', undefined, { message: '', recoverable: false, type: '' }],
    ['null', null, { message: '', recoverable: false, type: '' }],
    [
      'an Auth error object',
      { type: 'Auth', message: 'Incorrect email or password.', recoverable: true },
      { message: 'Incorrect email or password.', recoverable: true, type: 'Auth' },
    ],
    [
      'a Network error object has no recoverable key',
      { type: 'Network', message: 'Upload interrupted. Check your connection and try again.' },
      { message: 'Upload interrupted. Check your connection and try again.', recoverable: false, type: 'Network' },
    ],
    ['an object with a message inside detail', { detail: { message: 'Deep' } }, { message: 'Deep', recoverable: false, type: '' }],
    ['an object whose detail is text', { detail: 'Plain detail', recoverable: 1 }, { message: 'Plain detail', recoverable: true, type: '' }],
    ['an empty message falls back to detail', { message: '', detail: 'From detail' }, { message: 'From detail', recoverable: false, type: '' }],
    ['an object with nothing to show', { type: 'Graph' }, { message: '', recoverable: false, type: 'Graph' }],
    [
      'JSON text of an error object',
      '{"type":"Upload","message":"Upload failed. Try again.","filename":"a.pdf","recoverable":false}',
      { message: 'Upload failed. Try again.', recoverable: false, type: 'Upload' },
    ],
    [
      'JSON text with neither message nor detail is shown whole',
      '{"code":7}',
      { message: '{"code":7}', recoverable: false, type: '' },
    ],
    ['a JSON number is shown as its text', '42', { message: '42', recoverable: false, type: '' }],
    ['a JSON string is shown as its text', '"quoted"', { message: '"quoted"', recoverable: false, type: '' }],
    ['the text null is read like plain text', 'null', { message: 'null', recoverable: false, type: '' }],
    [
      'plain text loses a leading and a trailing double quote',
      '"missing argument graphId',
      { message: 'missing argument graphId', recoverable: false, type: '' },
    ],
    ['plain text without quotes is kept', 'command Login not found', { message: 'command Login not found', recoverable: false, type: '' }],
    ['a number value', 0, { message: '0', recoverable: false, type: '' }],
    ['an Error object uses its message', new Error('boom'), { message: 'boom', recoverable: false, type: '' }],
  ];

  for (const [name, value, expected] of cases) {
    test(name, () => {
      assert.deepEqual(normalizeError(value), expected);
      assert.equal(errorMessage(value), expected.message);
    });
  }
});

describe('baseName', () => {
  const cases = [
    ['/a/b/report.pdf', 'report.pdf'],
    ['C:\\a\\report.pdf', 'report.pdf'],
    ['/a/b/', '/a/b/'],
    ['report.pdf', 'report.pdf'],
    ['/mixed\\dir/notes.md', 'notes.md'],
    ['', ''],
  ];
  for (const [path, expected] of cases) {
    test(`${JSON.stringify(path)} gives ${JSON.stringify(expected)}`, () => {
      assert.equal(baseName(path), expected);
    });
  }
});

describe('isRetryableUploadError', () => {
  const cases = [
    ['recoverable Auth', { type: 'Auth', message: 'Please sign in again.', recoverable: true }, true],
    ['Upload not marked recoverable', { type: 'Upload', message: "Server rejected the file because it's too large.", recoverable: false }, true],
    ['any Network error', { type: 'Network', message: 'Corvane is temporarily unavailable.' }, true],
    ['File error with a plain message', { type: 'File', message: 'File type not supported.', path: '/a.exe' }, false],
    ['Graph error', { type: 'Graph', message: 'No graph selected.' }, false],
    ['Internal asking to try again', { type: 'Internal', message: 'Please TRY AGAIN later' }, true],
    ['File read interrupted', { type: 'File', message: 'Read was interrupted', path: '' }, true],
    ['too many uploads', { type: 'Internal', message: 'Too many uploads right now' }, true],
    ['waiting a moment', 'Waiting a moment before retrying...', true],
    ["can't reach, plain apostrophe", "Can't reach Corvane.", true],
    ['can’t reach, typographic apostrophe', 'Can’t reach Corvane.', false],
    ['a plain shell rejection', 'missing key filePath', false],
    ['nothing', undefined, false],
  ];
  for (const [name, error, expected] of cases) {
    test(name, () => assert.equal(isRetryableUploadError(error), expected));
  }
});
