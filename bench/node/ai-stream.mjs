// Peer of the ai-stream benchmark: the official client of the provider API
// ("openai" or "anthropic") posts one streamed chat request to the service at
// URL and assembles the streamed answer (text and tool calls); prints the
// text's length in UTF-16 units and each tool call's name and arguments.
import OpenAI from 'openai';
import Anthropic from '@anthropic-ai/sdk';

const [protocol, url] = process.argv.slice(2);
const system = 'You are a helpful assistant for web developers.';
const prompt = 'List the files of the project.';
const lines = [];
if (protocol === 'openai') {
  const client = new OpenAI({ baseURL: url, apiKey: 'bench-key', maxRetries: 0 });
  const stream = client.chat.completions.stream({
    model: 'bench-model',
    messages: [{ role: 'system', content: system }, { role: 'user', content: prompt }],
  });
  const done = await stream.finalChatCompletion();
  const message = done.choices[0].message;
  lines.push(`text ${(message.content ?? '').length}`);
  for (const call of message.tool_calls ?? [])
    lines.push(`tool ${call.function.name} ${call.function.arguments}`);
} else {
  const client = new Anthropic({ baseURL: url, apiKey: 'bench-key', maxRetries: 0 });
  const stream = client.messages.stream({
    model: 'bench-model',
    max_tokens: 8192,
    system,
    messages: [{ role: 'user', content: prompt }],
  });
  const done = await stream.finalMessage();
  let text = '';
  const tools = [];
  for (const block of done.content) {
    if (block.type === 'text') text += block.text;
    else if (block.type === 'tool_use') tools.push(`tool ${block.name} ${JSON.stringify(block.input)}`);
  }
  lines.push(`text ${text.length}`, ...tools);
}
console.log(lines.join('\n'));
