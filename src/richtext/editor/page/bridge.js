// Gives the editor page the host's message handler:
// window.webkit.messageHandlers.editorBridge.postMessage(message) sends the
// message over the web channel to the host's "editorBridge" object. Messages
// posted before the channel is up are queued and sent in order.
(function () {
  'use strict';
  var queue = [];
  var send = null;
  var connecting = false;

  function post(message) {
    if (send) send(message);
    else queue.push(message);
  }

  function connect() {
    if (connecting || typeof QWebChannel !== 'function' || !window.qt || !window.qt.webChannelTransport) return;
    connecting = true;
    new QWebChannel(window.qt.webChannelTransport, function (channel) {
      var bridge = channel.objects.editorBridge;
      if (!bridge) return;
      send = function (message) { bridge.postMessage(message); };
      queue.splice(0).forEach(send);
    });
  }

  var handler = Object.freeze({ postMessage: post });
  Object.defineProperty(window, 'webkit', {
    value: Object.freeze({ messageHandlers: Object.freeze({ editorBridge: handler }) }),
    writable: false,
    configurable: false,
  });

  connect();
  if (!connecting) document.addEventListener('DOMContentLoaded', connect);
})();
