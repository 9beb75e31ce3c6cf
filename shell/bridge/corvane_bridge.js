// Gives the page `window.corvaneBridge`: invoke, listen and openDialog over
// the web channel. Runs in the page's main world before any page script,
// inside a function that also holds Qt's QWebChannel client, so the page sees
// none of the transport. Calls made before the channel is up wait for it.
'use strict';

const pendingCalls = new Map();
const listeners = new Map();
const waitingForChannel = [];
// Ids start at a random point so that an answer still on its way to a
// document that has since been reloaded cannot settle a new call.
let nextCallId = 1 + Math.floor(Math.random() * 0x3fffffff);
let nativeBridge = null;

function whenConnected(send) {
  if (nativeBridge) send(nativeBridge);
  else waitingForChannel.push(send);
}

function call(send) {
  return new Promise((resolve, reject) => {
    const callId = nextCallId++;
    pendingCalls.set(callId, { resolve, reject });
    whenConnected((bridge) => send(bridge, callId));
  });
}

function settle(callId, ok, valueJson) {
  const pending = pendingCalls.get(callId);
  if (!pending) return;
  pendingCalls.delete(callId);
  const value = JSON.parse(valueJson);
  if (ok) pending.resolve(value);
  else pending.reject(value);
}

function deliver(event, payloadJson) {
  const handlers = listeners.get(event);
  if (!handlers) return;
  const payload = JSON.parse(payloadJson);
  // A throwing handler must not keep the event from the others.
  for (const handler of [...handlers]) {
    try {
      handler({ event, payload });
    } catch (error) {
      console.error(error);
    }
  }
}

function invoke(name, args) {
  let argsJson;
  try {
    argsJson = JSON.stringify(args ?? {});
  } catch (error) {
    return Promise.reject(`Arguments of ${name} cannot be sent: ${error.message}`);
  }
  return call((bridge, callId) => bridge.invoke(callId, String(name), argsJson ?? '{}'));
}

function listen(event, handler) {
  const name = String(event);
  if (!listeners.has(name)) listeners.set(name, []);
  listeners.get(name).push(handler);
  const unlisten = () => {
    const handlers = listeners.get(name);
    const index = handlers.indexOf(handler);
    if (index >= 0) handlers.splice(index, 1);
  };
  return Promise.resolve(unlisten);
}

function openDialog(options) {
  const optionsJson = JSON.stringify(options ?? {}) ?? '{}';
  return call((bridge, callId) => bridge.openDialog(callId, optionsJson));
}

new QWebChannel(window.qt.webChannelTransport, (channel) => {
  nativeBridge = channel.objects.corvane;
  nativeBridge.settled.connect(settle);
  nativeBridge.eventEmitted.connect(deliver);
  for (const send of waitingForChannel.splice(0)) send(nativeBridge);
});

Object.defineProperty(window, 'corvaneBridge', {
  value: Object.freeze({ invoke, listen, openDialog }),
  enumerable: true,
});
